/*
 * Holds the one table of fixed texts, built on first use, and derives the help text and the
 * port-in-use advice from it.
 */
#include "scanner/app/UiTexts.h"

#include "scanner/net/BroadcastSender.h"

namespace scanner::app {

const char* brevikVersion() {
    return BREVIK_VERSION;
}

const UiTexts& uiTexts() {
    static const UiTexts texts;
    return texts;
}

std::string withPortInUseAdvice(const std::string& engineMessage) {
    // "Address in use" as POSIX and as Winsock number it.
    for (int inUse : {98, 10048})
        if (engineMessage == net::formatText(net::texts::kBindFailed, inUse))
            return engineMessage + "\n" + uiTexts().portInUse;
    return engineMessage;
}

std::string helpText(const UiTexts& texts) {
    const std::string gap = "\n\n";
    return texts.help1 + gap + texts.help2 + gap + texts.help3 + gap + texts.help4 + gap +
           texts.help5;
}

}  // namespace scanner::app
