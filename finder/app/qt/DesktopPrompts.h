#pragma once
// The real prompts: modal message boxes, the About box, the default browser.

#include "finder/setup/qt/FinderPrompts.h"

namespace finder::app::qt {

class DesktopPrompts final : public finder::qt::FinderPrompts {
public:
    void message(QWidget* owner, const QString& text, const QString& caption) override;
    void error(QWidget* owner, const QString& text, const QString& caption) override;
    bool okCancel(QWidget* owner, const QString& text, const QString& caption) override;
    void about(QWidget* owner) override;
    void openUrl(const QString& url) override;
};

}  // namespace finder::app::qt
