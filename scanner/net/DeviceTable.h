#pragma once
// The devices heard from since the last Search, and the list rows they drive.
//
// Entries are kept in order of arrival and matched by MAC address; a hash
// index serves the lookups so that a reply costs the same with ten devices or
// ten thousand. Every operation takes the table's mutex, which also guards the
// rows; the receive thread holds it for the whole handling of one datagram and
// tells the GUI afterwards, without waiting for it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Octets.h"
#include "common/net/NetworkInterface.h"
#include "scanner/net/DeviceRows.h"
#include "scanner/protocol/DeviceReply.h"

namespace scanner::net {

struct DeviceEntry {
    common::Ipv4 ip{};
    common::Ipv4 mask{};
    common::Mac mac{};
    common::Ipv4 gateway{};
    /// Up to 19 characters and a terminating zero; only 18 are ever shown,
    /// compared or sent.
    std::array<char, 20> name{};
    int sequenceIndex = -1;  ///< the row shows sequenceIndex + 1
    bool dnsPresent = false;
    int httpPort = 0;
    /// Whether the device told its port: a first-family reply shorter than 60
    /// bytes does not, and httpPort is then 0.
    bool portPresent = true;
    common::Ipv4 dns1{};
    common::Ipv4 dns2{};
    bool dhcpOn = false;
    bool ipModePresent = false;
    protocol::Family family = protocol::Family::First;
    std::uint64_t id = 0;  ///< unique for the table's life; identifies the selection
    /// The interface the device was first heard on (0 and empty when not
    /// known); its modify command goes out there. A device heard on a second
    /// interface keeps the first: see DeviceTable::apply.
    int interfaceIndex = 0;
    std::string interfaceName;

    /// The name up to its first zero byte (at most 19 characters).
    std::string nameText() const;
    void setName(std::string_view text, std::size_t width);
};

/// The interface a datagram came in on; index 0 when not known.
struct HeardOn {
    int index = 0;
    std::string_view name;
};

/// The devices heard so far and the list's rows; decoded replies come in
/// through apply() (the receive engine decodes them).
class DeviceTable final {
public:
    using Listener = std::function<void()>;

    DeviceTable() = default;
    DeviceTable(const DeviceTable&) = delete;
    DeviceTable& operator=(const DeviceTable&) = delete;

    /// Called after a datagram changed the rows, outside the mutex.
    void setRowsListener(Listener listener);
    /// Called with every accepted reply after it was applied, outside the
    /// mutex, on the receive thread (for callers that must tell apart two
    /// devices answering with one MAC address on both ports).
    void setReplyObserver(std::function<void(const protocol::DeviceReply&, HeardOn)> observer);

    // Receive side.
    /// Applies one decoded reply; true when the rows changed.
    ///
    /// An entry is a device on an interface. One MAC address heard on two
    /// interfaces is either one device that both reach (a bridged or looped
    /// segment), which reports the same IP address wherever it is heard, or
    /// two devices that share the MAC (cloned MACs, two sites with one default
    /// MAC), which report different addresses. So a reply is the device of an
    /// entry with its MAC when it reports that entry's address, on whichever
    /// interface; failing that, when it comes in on the entry's own interface
    /// (the device took a new address); otherwise it is another device and
    /// gets an entry of its own. Twins that also report one address cannot be
    /// told apart and stay one entry.
    ///
    /// A device keeps the interface it was first heard on until the table is
    /// cleared: a device that answers on two interfaces is reachable on both,
    /// so either serves its modify command, and keeping the first means the
    /// entry does not flip with every reply, and the command takes the way the
    /// device answered on first (usually the more direct one). A Search
    /// learns it afresh. Where the interface is not known, the MAC address
    /// alone decides, as on a PC with one network.
    bool apply(const protocol::DeviceReply& reply, HeardOn heardOn = {});

    /// True while a known first-family entry's row is being redrawn; Search
    /// leaves the table alone then. Read from the dialog's thread.
    bool isBusy() const { return m_busy.load(); }
    /// The receive loop clears the mark before each wait.
    void clearBusy() { m_busy.store(false); }
    /// Test seam: the receive side marked busy, as in the middle of a redraw,
    /// so that a dialog test can show what waits for it.
    void markBusyForTest() { m_busy.store(true); }
    /// Test seam: runs on the receive side each time the busy mark is set,
    /// before the row is redrawn, with the table's mutex held (so it must not
    /// call the table). Lets a test look at the mark from another thread at a
    /// known moment instead of racing the redraw against the clock.
    void setBusyHook(Listener hook) { m_busyHook = std::move(hook); }

    // Dialog side.
    /// Releases every entry and row; numbering starts again at 1; no selection.
    void clear();
    /// Selects the first entry in table order whose index is number - 1.
    /// When none matches the selection stays as it was; returns whether one did.
    bool selectByNumber(int number);
    void clearSelection();
    std::optional<DeviceEntry> selected() const;
    /// Runs change on the selected entry under the mutex; false when none.
    bool updateSelected(const std::function<void(DeviceEntry&)>& change);
    /// The first entry in table order whose row shows this number.
    std::optional<DeviceEntry> findByNumber(int number) const;
    /// The first entry with this MAC address, in table order.
    std::optional<DeviceEntry> findByMac(const common::Mac& mac) const;
    /// Every entry with this MAC address, in table order.
    std::vector<DeviceEntry> findAllByMac(const common::Mac& mac) const;
    /// This PC's own addresses, which a device must not take; empty unless a
    /// source was set (see setLocalAddressSource).
    std::vector<common::net::LocalAddress> localAddresses() const;
    /// Where localAddresses() asks, each time (addresses come and go).
    void setLocalAddressSource(std::function<std::vector<common::net::LocalAddress>()> source);
    /// A copy of every entry in table order.
    std::vector<DeviceEntry> entries() const;
    std::size_t size() const;

    /// Runs f on the rows under the mutex (reads, reorders, the GUI's drain).
    template <typename F>
    auto withRows(F&& f) {
        std::lock_guard lock(m_mutex);
        return f(m_rows);
    }

private:
    using Entries = std::list<DeviceEntry>;
    using EntryRef = Entries::iterator;
    struct MacHash {
        std::size_t operator()(const common::Mac& mac) const noexcept;
    };

    /// The entry that a reply stands for (see apply), or end(). Entries
    /// whose address begins with 0 are passed over when asked.
    EntryRef findSameDevice(const protocol::DeviceReply& reply, HeardOn heardOn,
                            bool passOverZeroAddresses);
    bool applyFirstStatus(const protocol::DeviceReply& reply, HeardOn heardOn);
    bool applyFirstShortUpdate(const protocol::DeviceReply& reply, HeardOn heardOn);
    bool applySecond(const protocol::DeviceReply& reply, HeardOn heardOn);
    static void takeInterface(DeviceEntry& entry, HeardOn heardOn);

    EntryRef appendEntry(DeviceEntry entry);
    void unlinkEntry(EntryRef entry);
    /// A number no row shows, so that every hidden number stays unique.
    int allocateIndex();
    void addRow(const DeviceEntry& entry, const protocol::DeviceReply& reply);
    void removeRow(const DeviceEntry& entry, bool fromBottom);
    static void updateFromStatus(DeviceEntry& entry, const protocol::DeviceReply& reply);
    static void takeGatewayAndName(DeviceEntry& entry, const protocol::DeviceReply& reply);
    void notify(bool changed);

    mutable std::mutex m_mutex;  // guards everything below
    Entries m_entries;
    std::unordered_map<common::Mac, std::vector<EntryRef>, MacHash> m_byMac;  // table order
    DeviceRows m_rows;
    int m_nextIndex = 0;
    std::uint64_t m_nextId = 1;
    std::uint64_t m_selectedId = 0;  // 0: none

    std::atomic<bool> m_busy{false};
    Listener m_busyHook;
    Listener m_listener;
    std::function<void(const protocol::DeviceReply&, HeardOn)> m_replyObserver;
    std::function<std::vector<common::net::LocalAddress>()> m_localAddressSource;
};

}  // namespace scanner::net
