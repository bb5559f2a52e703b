#include "common/WipeText.h"

namespace common {

void wipeText(std::string& text) {
    // Through a volatile pointer: stores to memory that is about to be freed
    // are otherwise dead and may be dropped.
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

}  // namespace common
