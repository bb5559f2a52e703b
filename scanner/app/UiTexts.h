#pragma once
// Every fixed text the scanner shows, in one place, built once at start-up.

#include <string>

namespace scanner::app {

/// The scanner's version ("2.5"), as the build names it.
const char* brevikVersion();

struct UiTexts {
    // Main dialog labels, list headers and buttons.
    std::string windowTitle = "Search Pinta_Sarn_Tevik";
    std::string listTitle = "Device List :";
    std::string nameColumn = "Device Name";
    std::string addressColumn = "IP Address";
    std::string staticMode = "Static";
    std::string dhcpMode = "DHCP";
    std::string nameLabel = "Device Name :";
    std::string modeLabel = "IP Mode :";
    std::string addressLabel = "IP Address :";
    std::string maskLabel = "Subnet Mask :";
    std::string gatewayLabel = "Gateway :";
    std::string dns1Label = "DNS 1 :";
    std::string dns2Label = "DNS 2 :";
    std::string portLabel = "Http Port :";
    std::string macLabel = "MAC Address :";
    std::string search = "Search";
    std::string modify = "Modify";
    std::string exit = "Exit";

    // Help panel lines; the runs of seven blanks line the wrapped text up
    // under the panel's first column and must stay as they are.
    std::string help1 = "1. Click [Search] button to Search the devices.";
    std::string help2 = "2. Click and select the device on the left side.";
    std::string help3 =
        "3. On the bottom side, change the parameters of       the selected device.";
    std::string help4 = "4. Click [Modify] button to setup the device.";
    std::string help5 = "5. To connect the device, double-click the device       on the left side.";

    // Modify.
    std::string rebootNotice = "Rebooting..,Please wait";
    std::string gatewayQuestion = "No Match, IP and GateWay. Are you continued?";
    std::string gatewayCaption = "Choice";
    std::string sendFailed =
        "The settings could not be sent to the device. Check the network connection and try "
        "again.";

    // Field validation.
    std::string portRange = "Enter an integer between 0 and 65535.";
    std::string nameTooLong = "Enter no more than 18 characters.";
    std::string nameNotEightBit =
        "The device name can only hold Western European (Latin-1) letters. Replace the other "
        "characters before pressing Modify.";
    std::string nameControlCharacter =
        "The device name cannot hold control characters such as tabs or line breaks.";
    std::string addressCutOff = "The device would no longer be reachable: ";
    std::string deviceChanged =
        "The device listed under this MAC address has changed since you clicked it (another "
        "device answers with the same MAC address on the other port). Click the device again "
        "before pressing Modify.";

    // Set-up.
    std::string portInUse =
        "UDP port 4022 or 4000 is already in use, probably by another device-search tool (or "
        "a second brevik). Close it and start brevik again.";

    // Start-up and messages.
    std::string appName = "Brevik";
    std::string socketStartFailed = "Windows Socket Interface Initialization Failed";
    std::string rxThreadFailed = "Create Rx Thread error!";
    std::string rxThreadCaption = "MSG";

    // About box.
    std::string aboutMenu = "About Brevik(&A)...";
    std::string aboutTitle = "About Brevik";
    std::string aboutVersion = std::string("Brevik V") + brevikVersion();
    std::string aboutLine2 = "Finds network cameras and sets them up";
};

/// The one table of texts.
const UiTexts& uiTexts();

/// The engine's set-up message, followed by what to do when it says that a
/// listening port is taken.
std::string withPortInUseAdvice(const std::string& engineMessage);

/// The five help lines, each followed by one empty line, the last one
/// without a trailing line break.
std::string helpText(const UiTexts& texts = uiTexts());

}  // namespace scanner::app
