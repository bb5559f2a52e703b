/*
 * Drives the main window. Searches start from the first paint, the Search button, a closed Setup
 * dialog or a new login, all through startSearch. Their results come back to onSearchDone, which
 * fills the list. m_searching lets one search run at a time. m_closed keeps callbacks and buttons
 * from reaching the released library or the closed window once Exit is confirmed. Row buttons
 * follow whether the view's selection maps to an entry of m_list.
 */
#include "finder/app/MainPresenter.h"

#include "finder/app/MainTexts.h"
#include "finder/app/WebPage.h"
#include "finder/model/ColumnTexts.h"
#include "finder/setup/SetupTexts.h"

namespace finder::app {

MainPresenter::MainPresenter(MainView& view, setup::ProgressView& progressView,
                             binding::SearchLibrary& library, setup::SetupLauncher& setup)
    : m_view(view), m_progress(progressView), m_library(library), m_setup(setup) {}

MainPresenter::~MainPresenter() = default;

void MainPresenter::onInitDialog() {
    m_view.setEnabled(Button::Search, true);
    setRowButtons(false);
}

void MainPresenter::onPaint(bool minimized) {
    // Only the first paint while not minimised starts a search; later paints do nothing.
    if (minimized || m_firstPaintDone) return;
    m_firstPaintDone = true;
    startSearch();
}

void MainPresenter::onSearch() {
    startSearch();
}

void MainPresenter::StatusCallBack() {
    startSearch();
}

void MainPresenter::startSearch() {
    // A request while a search runs is dropped, not queued.
    if (m_closed || m_searching) return;
    m_view.setEnabled(Button::Search, false);
    setRowButtons(false);
    m_view.deleteAllRows();
    m_library.setDuration(binding::kSearchDuration);
    m_progress.begin();
    m_searching = true;
    // m_searching is set before the call, because onSearchDone ignores any result that arrives
    // while it is false.
    const bool started = m_library.search(m_token, [this](binding::SearchResults results) {
        onSearchDone(results);
    }) == KOVRA_SEARCH_STARTED;
    if (started) {
        m_progress.run();
        return;
    }
    // On failure the rows stay deleted and the row buttons disabled; only Search is enabled again.
    m_searching = false;
    m_view.showError(texts::kSearchNotStarted, texts::kErrorCaption);
    m_view.setEnabled(Button::Search, true);
}

void MainPresenter::onSearchDone(binding::SearchResults results) {
    // After Exit was confirmed the library is released and the window is going.
    if (m_closed || !m_searching) return;
    m_searching = false;
    m_progress.complete();
    refreshDeviceList(results);
    m_view.setEnabled(Button::Search, true);
}

void MainPresenter::refreshDeviceList(binding::SearchResults results) {
    // An array the list cannot trust (null with a count, a count out of range)
    // gives an empty list rather than a crash.
    m_list.rebuild(results.records, results.count, m_sort);
    // Rows are appended in the sorted order, so each caller clears the view first.
    for (const auto& entry : m_list.entries()) m_view.addRow(model::rowTexts(entry));
}

void MainPresenter::setRowButtons(bool enabled) {
    m_view.setEnabled(Button::Setup, enabled);
    m_view.setEnabled(Button::Connect, enabled);
}

std::optional<std::size_t> MainPresenter::selectedEntry() const {
    const auto row = m_view.selectedRow();
    // A row past the list's end, as when the view and the list disagree, counts as no selection.
    if (!row || *row >= m_list.size()) return std::nullopt;
    return row;
}

void MainPresenter::onListClick() {
    setRowButtons(selectedEntry().has_value());
}

void MainPresenter::onListDoubleClick() {
    const auto row = selectedEntry();
    if (row) m_view.openUrl(webPageUrl(m_list.entry(*row)));
    setRowButtons(row.has_value());
}

void MainPresenter::onHeaderClick(int column) {
    if (!m_sort.headerClicked(column)) return;
    m_view.deleteAllRows();
    // A changed order re-sorts the library's last results without a new search.
    refreshDeviceList(m_library.lastResults());
}

void MainPresenter::onConnect() {
    if (const auto row = selectedEntry()) m_view.openUrl(webPageUrl(m_list.entry(*row)));
}

void MainPresenter::onSetup() {
    if (const auto row = selectedEntry()) m_setup.doModalForDevice(m_list.entry(*row), *this);
}

void MainPresenter::onAbout() {
    m_view.showAbout();
}

void MainPresenter::setLoginSession(setup::LoginSession* login) {
    m_login = login;
    const auto whyNot =
        login ? login->whyNoLogin() : std::optional<std::string>(setup::texts::kLogInUnavailable);
    m_view.setLogInAvailable(!whyNot, whyNot.value_or(std::string()));
}

void MainPresenter::onLogIn() {
    if (m_closed || m_searching || !m_login) return;
    if (m_login->askLogin()) startSearch();
}

void MainPresenter::onExit() {
    if (m_closed) return;
    if (!m_view.askOkCancel(texts::kExitQuestion, texts::kMessageCaption)) return;
    // m_closed is set before the library is destroyed, so a search callback arriving afterwards
    // returns at once.
    m_closed = true;
    m_library.destroy();
    m_view.close();
}

}  // namespace finder::app
