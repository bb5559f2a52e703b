/*
 * Wipes a Login's user name and password through the shared wipe routine.
 */
#include "finder/setup/LoginSession.h"

#include "common/WipeText.h"

namespace finder::setup {

void Login::wipe() {
    common::wipeText(user);
    common::wipeText(password);
}

}  // namespace finder::setup
