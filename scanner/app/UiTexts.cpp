#include "scanner/app/UiTexts.h"

namespace scanner::app {

const UiTexts& uiTexts() {
    static const UiTexts texts;
    return texts;
}

std::string helpText(const UiTexts& texts) {
    const std::string gap = "\n\n";
    return texts.help1 + gap + texts.help2 + gap + texts.help3 + gap + texts.help4 + gap +
           texts.help5;
}

}  // namespace scanner::app
