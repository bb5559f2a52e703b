#pragma once
// The main dialog's behaviour, free of any window system: what each button,
// click and menu command does, in order, through MainView.

#include <functional>
#include <optional>
#include <string>

#include "scanner/app/ColumnSort.h"
#include "scanner/app/MainView.h"
#include "scanner/app/ModifyLogic.h"
#include "scanner/net/BroadcastSender.h"
#include "scanner/net/DeviceTable.h"

namespace scanner::app {

class MainPresenter {
public:
    /// startReceiveThread starts the receive side and reports whether it runs.
    MainPresenter(MainView& view, net::DeviceTable& table, net::CommandChannel& channel,
                  std::function<bool()> startReceiveThread);

    /// Texts, help, receive thread start (a message when it cannot start),
    /// port field emptied, list columns from the list's width.
    void onInitDialog();
    void onSearch();
    /// clickedNumberText: the hidden column-0 text of the clicked row as the
    /// user saw it; nullopt for a click on empty list space.
    void onListClick(std::optional<std::string> clickedNumberText);
    void onHeaderClick(int column);
    void onDoubleClick();
    void onStaticClicked();
    void onDhcpClicked();
    void onModify();
    /// Exit button, Esc and the close box.
    void onExit();
    /// Enter pressed in a field: deliberately does nothing.
    void onEnter();
    /// The window menu's About command.
    void onAbout();
    /// "Save list as CSV…": the devices listed now, with the same columns as
    /// `brevik scan --csv`.
    void onSaveListAsCsv();

private:
    /// Reads name and port from their fields with the fields' limits; shows
    /// the validation message and returns nullopt when either is refused.
    std::optional<std::pair<std::string, int>> readNameAndPort();
    /// Search's steps after the busy check.
    void clearAndProbe();
    void emptyFields();
    void fillFields(const net::DeviceEntry& entry);
    void showIpMode(bool dhcp);

    MainView& m_view;
    net::DeviceTable& m_table;
    net::CommandChannel& m_channel;
    std::function<bool()> m_startReceiveThread;
    ColumnSort m_sort;
    /// The port as the fields last showed it for the selected device; an empty
    /// port field counts as this value being 0.
    int m_httpPort = 0;
    /// The family of the device whose values the fields show: Modify must not
    /// change another device that answers with the same MAC address.
    std::optional<protocol::Family> m_shownFamily;
};

}  // namespace scanner::app
