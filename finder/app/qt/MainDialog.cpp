/*
 * Builds the main window and ties it to a MainPresenter. The constructor lays out the menu,
 * buttons and device list, creates the progress and Setup dialogs, then builds the nested View
 * that the presenter writes through. Each button, menu action, header click and list gesture calls
 * one presenter handler, and the event filter turns raw mouse and tooltip events into those calls.
 * Closing, Escape and the exit action all go to the presenter. Only View::close sets m_closing,
 * after which a close is accepted and Escape does nothing.
 */
#include "finder/app/qt/MainDialog.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>

#include "common/qt/DialogUnits.h"
#include "common/qt/Ipv4Edit.h"
#include "common/qt/UserPrompts.h"
#include "finder/app/MainTexts.h"
#include "finder/app/qt/AboutBox.h"
#include "finder/app/qt/DeviceListWidget.h"
#include "finder/model/ColumnTexts.h"
#include "finder/qt/FinderFonts.h"
#include "finder/qt/ProgressDialog.h"
#include "finder/setup/qt/SetupDialog.h"

namespace finder::app::qt {

namespace {
constexpr int kColumnWidth = 150;

QString fromUtf8(const char* text) {
    return QString::fromUtf8(text);
}
QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}
}  // namespace

// The MainView the presenter drives. It reaches into the dialog's private widgets and prompts, and
// the dialog owns it through m_view.
class MainDialog::View final : public MainView {
public:
    explicit View(MainDialog& dialog) : m_dialog(dialog) {}

    void setEnabled(Button which, bool enabled) override {
        m_dialog.button(which)->setEnabled(enabled);
    }
    // The selection goes with the rows, so selectedRow reports nothing until the user picks a row
    // again.
    void deleteAllRows() override {
        m_dialog.m_list->clearSelection();
        m_dialog.m_list->setRowCount(0);
    }
    // Appends at the bottom with the five texts in column order. Sorting is off (layOut), so
    // screen rows stay in the order the presenter added them.
    void addRow(const std::array<std::string, 5>& texts) override {
        QTableWidget& list = *m_dialog.m_list;
        const int row = list.rowCount();
        list.insertRow(row);
        for (int column = 0; column < 5; ++column)
            list.setItem(row, column,
                         new QTableWidgetItem(fromUtf8(texts[static_cast<std::size_t>(column)])));
    }
    // Single selection allows at most one row. Its index is the position addRow gave it, because
    // the table never re-sorts.
    std::optional<std::size_t> selectedRow() const override {
        const auto rows = m_dialog.m_list->selectionModel()->selectedRows();
        if (rows.isEmpty()) return std::nullopt;
        return static_cast<std::size_t>(rows.first().row());
    }
    void showError(const std::string& text, const std::string& caption) override {
        m_dialog.m_prompts.error(&m_dialog, fromUtf8(text), fromUtf8(caption));
    }
    bool askOkCancel(const std::string& text, const std::string& caption) override {
        return m_dialog.m_prompts.okCancel(&m_dialog, fromUtf8(text), fromUtf8(caption));
    }
    void showAbout() override { m_dialog.m_prompts.about(&m_dialog); }
    // The reason is kept only while the action is disabled. eventFilter shows it, since the menu
    // bar shows no tooltips of its own.
    void setLogInAvailable(bool available, const std::string& whyNot) override {
        m_dialog.m_logInAction->setEnabled(available);
        m_dialog.m_logInAction->setToolTip(available ? QString() : fromUtf8(whyNot));
    }
    void openUrl(const std::string& url) override { m_dialog.m_prompts.openUrl(fromUtf8(url)); }
    // m_closing is set before done() so that closeEvent and reject let this close through instead
    // of asking the presenter again.
    void close() override {
        m_dialog.m_closing = true;
        m_dialog.done(QDialog::Accepted);
    }

private:
    MainDialog& m_dialog;
};

// Order matters: layOut creates the widgets that View and the connections use, the presenter needs
// the progress and Setup views, and onInitDialog runs last, with every signal already connected.
MainDialog::MainDialog(binding::SearchLibrary& library, common::qt::UserPrompts& prompts,
                       QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_prompts(prompts) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(fromUtf8(texts::kCaption));
    setWindowIcon(programIcon());
    // A second start finds and raises this window.
    setProperty("Kovra", true);
    setFont(finder::qt::mainDialogFont());
    layOut();

    m_progress = new finder::qt::ProgressDialog(this);
    m_setup = new finder::setup::qt::SetupDialog(library, prompts, this);
    m_view = std::make_unique<View>(*this);
    m_presenter =
        std::make_unique<MainPresenter>(*m_view, m_progress->view(), library, m_setup->presenter());

    connect(m_search, &QPushButton::clicked, this, [this] { m_presenter->onSearch(); });
    connect(m_connect, &QPushButton::clicked, this, [this] { m_presenter->onConnect(); });
    connect(m_setupButton, &QPushButton::clicked, this, [this] { m_presenter->onSetup(); });
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_presenter->onHeaderClick(column); });
    // Mouse events arrive at the viewport, not at the table itself, so the filter watches the
    // viewport.
    m_list->viewport()->installEventFilter(this);
    // A menu bar shows no tooltips of its own: the window shows them (eventFilter).
    m_menuBar->installEventFilter(this);
    // The keyboard selects as a click does; Enter on a row opens it as a double-click.
    connect(m_list, &DeviceListWidget::keyboardMoved, this, [this] { m_presenter->onListClick(); });
    connect(m_list, &DeviceListWidget::enterPressed, this,
            [this] { m_presenter->onListDoubleClick(); });
    m_presenter->onInitDialog();
}

MainDialog::~MainDialog() = default;

// The main and Setup presenters are both given this one session by address.
void MainDialog::useLogin(setup::LoginSession& login) {
    m_presenter->setLoginSession(&login);
    m_setup->presenter().setLoginSession(&login);
}

// Each Button value maps to one push button. The nullptr after the switch is reached only for a
// value outside the enum.
QPushButton* MainDialog::button(Button which) const {
    switch (which) {
        case Button::Search:
            return m_search;
        case Button::Connect:
            return m_connect;
        case Button::Setup:
            return m_setupButton;
    }
    return nullptr;
}

// Sizes are in dialog units of the current font, so the font must be set before this runs. The
// client area is 445 by 315 units, and the window adds the menu bar's height, by which place moves
// every widget down.
void MainDialog::layOut() {
    const common::qt::DialogUnits units(font());
    m_menuBar = new QMenuBar(this);
    QAction* exitAction = m_menuBar->addAction(fromUtf8(texts::kMenuExit));
    // Disabled until a login is given to the window (useLogin).
    m_logInAction = m_menuBar->addAction(fromUtf8(texts::kMenuLogIn));
    m_logInAction->setEnabled(false);
    QAction* aboutAction = m_menuBar->addAction(fromUtf8(texts::kMenuAbout));
    connect(exitAction, &QAction::triggered, this, [this] { m_presenter->onExit(); });
    connect(m_logInAction, &QAction::triggered, this, [this] { m_presenter->onLogIn(); });
    connect(aboutAction, &QAction::triggered, this, [this] { m_presenter->onAbout(); });
    const int menuHeight = m_menuBar->sizeHint().height();
    const QSize client = units.size(445, 315);
    setFixedSize(client.width(), client.height() + menuHeight);
    m_menuBar->setGeometry(0, 0, client.width(), menuHeight);

    auto place = [&](QWidget* widget, int x, int y, int w, int h) {
        widget->setGeometry(units.rect(x, y, w, h).translated(0, menuHeight));
    };
    m_search = new QPushButton(fromUtf8(texts::kSearch), this);
    m_connect = new QPushButton(fromUtf8(texts::kConnect), this);
    m_setupButton = new QPushButton(fromUtf8(texts::kSetup), this);
    // The buttons start at x = 7, 61 and 115, each 50 wide: 7 + 50 + 4 = 61, so there is a 4-unit
    // gap between neighbours.
    place(m_search, 7, 7, 50, 14);
    place(m_connect, 61, 7, 50, 14);
    place(m_setupButton, 115, 7, 50, 14);
    // A style with wider margins gets the room it needs for the texts.
    for (QPushButton* b : {m_search, m_connect, m_setupButton})
        b->setGeometry(common::qt::fittedRect(*b, b->geometry()));
    // With no auto-default button, Enter reaches accept(), which only tells the presenter, instead
    // of clicking whichever button has focus.
    for (QPushButton* b : {m_search, m_connect, m_setupButton}) b->setAutoDefault(false);

    m_list = new DeviceListWidget(model::kColumnCount, kColumnWidth, this);
    m_list->setObjectName(QStringLiteral("devices"));
    // 7 + 431 = 438 and 29 + 279 = 308, which leaves a 7-unit margin right and below in the 445 by
    // 315 client area.
    place(m_list, 7, 29, 431, 279);
    QStringList headers;
    for (const auto header : model::kColumnHeaders)
        headers << QString::fromUtf8(header.data(), static_cast<qsizetype>(header.size()));
    m_list->setHorizontalHeaderLabels(headers);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->horizontalHeader()->setSectionsClickable(true);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->horizontalHeader()->setStretchLastSection(false);
    m_list->verticalHeader()->setVisible(false);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 4);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->setWordWrap(false);
    // Header clicks go to the presenter (onHeaderClick), and the table itself never reorders rows.
    m_list->setSortingEnabled(false);

    // This runs after setFixedSize, so rect() is the final size and the window is centred on the
    // screen's available area.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// Consumes only menu-bar tooltip events. Viewport events are observed and then passed on, so the
// table still does its own selecting.
bool MainDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_menuBar && event->type() == QEvent::ToolTip) {
        // Why "Log in…" is disabled is said where the user points.
        const auto* help = static_cast<QHelpEvent*>(event);
        // actionAt gives null over the empty part of the bar, which hides any tooltip.
        const QAction* action = m_menuBar->actionAt(help->pos());
        if (action && action == m_logInAction && !action->isEnabled())
            QToolTip::showText(help->globalPos(), action->toolTip(), m_menuBar);
        else
            QToolTip::hideText();
        // Returning true keeps the menu bar from handling the tooltip event itself.
        return true;
    }
    if (watched == m_list->viewport()) {
        const auto type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            // A click on empty space leaves no row selected, as the platform's list does.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton &&
                !m_list->indexAt(mouse->position().toPoint()).isValid())
                m_list->clearSelection();
        }
        // Acted on at release, after the press has already reached the list and changed its
        // selection.
        if (type == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_presenter->onListClick();
        } else if (type == QEvent::MouseButtonDblClick &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Let the list select the row first, then open its page.
            QTimer::singleShot(0, this, [this] { m_presenter->onListDoubleClick(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// m_paintSeen makes this fire once. A paint while minimised doesn't count, so a window started
// minimised waits for its first visible paint.
void MainDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (m_paintSeen || isMinimized()) return;
    m_paintSeen = true;
    // The search opens a modal window: not from inside a paint.
    QTimer::singleShot(0, this, [this] { m_presenter->onPaint(isMinimized()); });
}

// Until the presenter closes through View::close, the title-bar close is ignored and becomes the
// exit question.
void MainDialog::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    m_presenter->onExit();
}

// Once closing has begun, Escape is ignored, so a second exit question can't open.
void MainDialog::reject() {
    if (m_closing) return;
    m_presenter->onExit();
}

// Overridden so Enter never closes the dialog; only the presenter decides what it does.
void MainDialog::accept() {
    m_presenter->onEnter();
}

}  // namespace finder::app::qt
