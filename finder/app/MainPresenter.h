#pragma once
// The finder's main window, free of any window system: the search with its
// progress display, the list and its ordering, the web page, the Setup dialog
// for the selected device, and the question before exit.

#include <memory>

#include "finder/app/MainView.h"
#include "finder/binding/SearchLibrary.h"
#include "finder/model/DeviceList.h"
#include "finder/model/SortState.h"
#include "finder/setup/ProgressPresenter.h"
#include "finder/setup/SetupPresenter.h"
#include "finder/setup/StatusCallBack.h"

namespace finder::app {

class MainPresenter final : public setup::CStatusCallBack2 {
public:
    MainPresenter(MainView& view, setup::ProgressView& progressView,
                  binding::SearchLibrary& library, setup::SetupLauncher& setup);
    ~MainPresenter() override;
    MainPresenter(const MainPresenter&) = delete;
    MainPresenter& operator=(const MainPresenter&) = delete;

    /// The window's initial button states.
    void onInitDialog();
    /// A paint of the window; the first one while not minimised starts the search.
    void onPaint(bool minimized);
    void onSearch();
    /// A mouse click or double-click in the list (the view has already moved
    /// the selection). Keyboard moves of the selection are not reported.
    void onListClick();
    void onListDoubleClick();
    void onHeaderClick(int column);
    void onConnect();
    void onSetup();
    void onAbout();
    /// Menu "Log in…": a new login, then a new search that uses it.
    void onLogIn();

    /// The login behind "Log in…"; without one the item stays disabled.
    void setLoginSession(setup::LoginSession* login);
    /// Menu Exit, Escape and the close box.
    void onExit();
    /// Enter: deliberately nothing.
    void onEnter() {}

    /// The Setup dialog has closed: search again.
    void StatusCallBack() override;

    const model::DeviceList& list() const { return m_list; }
    bool isSearching() const { return m_searching; }

private:
    void startSearch();
    void onSearchDone(binding::SearchResults results);
    /// Rebuilds the list from the library's array and adds its rows.
    void refreshDeviceList(binding::SearchResults results);
    void setRowButtons(bool enabled);
    std::optional<std::size_t> selectedEntry() const;

    MainView& m_view;
    setup::ProgressPresenter m_progress;
    binding::SearchLibrary& m_library;
    setup::SetupLauncher& m_setup;
    model::SortState m_sort;
    model::DeviceList m_list;
    bool m_firstPaintDone = false;
    bool m_searching = false;
    /// Set once the library is released; nothing may reach it or the window afterwards.
    bool m_closed = false;
    setup::LoginSession* m_login = nullptr;
    binding::RequesterToken m_token;
};

}  // namespace finder::app
