/*
 * Keeps the devices heard from decoded replies and the list rows that show them, in step under one
 * mutex. apply picks one of three handlers by family and reply kind; each finds the matching entry
 * through the MAC index (findSameDevice), updates it, and redraws its row by removing it and
 * appending a new one at the bottom. Entries live in a std::list, so the iterators held in m_byMac
 * stay valid while other entries come and go; appendEntry and unlinkEntry change list and index
 * together. Each row's hidden number comes from allocateIndex, and rows are found by that number,
 * never by position. The dialog-side methods take the same mutex and hand out copies.
 */
#include "scanner/net/DeviceTable.h"

#include <algorithm>
#include <cstring>

namespace scanner::net {

using protocol::DeviceReply;
using protocol::Family;
using protocol::ReplyKind;

std::string DeviceEntry::nameText() const {
    // strnlen is bounded at 19, so the text ends there even when the array holds no zero byte at
    // all.
    return std::string(name.data(), strnlen(name.data(), name.size() - 1));
}

void DeviceEntry::setName(std::string_view text, std::size_t width) {
    // The whole array is zeroed first, so bytes past a shorter new name cannot keep the old one's
    // tail.
    name.fill('\0');
    // find returns npos when text has no zero, which then never wins the min; for "abc\0def" with
    // width 18 the length is 3, and the cap of 19 always leaves the last byte zero.
    const std::size_t length = std::min({text.find('\0'), text.size(), width, name.size() - 1});
    std::copy_n(text.begin(), length, name.begin());
}

std::size_t DeviceTable::MacHash::operator()(const common::Mac& mac) const noexcept {
    std::uint64_t value = 0;
    // Each octet is shifted in with the first octet highest, then the packed value is multiplied
    // by a fixed constant before std::hash.
    for (auto octet : mac) value = (value << 8) | octet;
    return std::hash<std::uint64_t>{}(value * 0x9E3779B97F4A7C15ull);
}

void DeviceTable::setRowsListener(Listener listener) {
    m_listener = std::move(listener);
}

void DeviceTable::setReplyObserver(
    std::function<void(const protocol::DeviceReply&, HeardOn)> observer) {
    m_replyObserver = std::move(observer);
}

bool DeviceTable::apply(const DeviceReply& reply, HeardOn heardOn) {
    bool changed = false;
    {
        // The handler is chosen under the lock: a second-family reply always goes to applySecond
        // whatever its kind, and a first-family one is a short update or a status reply.
        std::lock_guard lock(m_mutex);
        if (reply.family == Family::Second)
            changed = applySecond(reply, heardOn);
        else if (reply.kind == ReplyKind::ShortUpdate)
            changed = applyFirstShortUpdate(reply, heardOn);
        else
            changed = applyFirstStatus(reply, heardOn);
    }
    // The listener and the observer run after the lock is released, so they may call back into the
    // table; the observer sees every reply, even one that changed nothing.
    notify(changed);
    if (m_replyObserver) m_replyObserver(reply, heardOn);
    return changed;
}

void DeviceTable::notify(bool changed) {
    if (changed && m_listener) m_listener();
}

int DeviceTable::allocateIndex() {
    // Equal to the row count unless a short update retired a number: then the
    // row count could hand out a number another row still shows.
    const int index = std::max(m_rows.count(), m_nextIndex);
    // After a short update the count lags: with numbers 1, 2, 3 shown (count 3, next 3),
    // renumbering row 1 removes it (count 2) and max(2, 3) gives 3, so the rows read 2, 3, 4
    // instead of repeating 3.
    m_nextIndex = index + 1;
    return index;
}

DeviceTable::EntryRef DeviceTable::appendEntry(DeviceEntry entry) {
    // Ids start at 1 and are never reset, so 0 stays free to mean no selection.
    entry.id = m_nextId++;
    const EntryRef ref = m_entries.insert(m_entries.end(), std::move(entry));
    // The new iterator goes at the end of its MAC's vector, keeping that vector in table order.
    m_byMac[ref->mac].push_back(ref);
    return ref;
}

void DeviceTable::unlinkEntry(EntryRef entry) {
    auto found = m_byMac.find(entry->mac);
    if (found != m_byMac.end()) {
        auto& refs = found->second;
        // The index is cleaned before the list node is erased, because entry->mac is read through
        // the iterator.
        refs.erase(std::find(refs.begin(), refs.end(), entry));
        // An emptied vector is dropped, so findByMac can take front() on any vector it finds.
        if (refs.empty()) m_byMac.erase(found);
    }
    m_entries.erase(entry);
}

void DeviceTable::addRow(const DeviceEntry& entry, const DeviceReply& reply) {
    // A row is always appended at the bottom; its column 0 reads sequenceIndex + 1 and the texts
    // come from the reply, not the entry.
    const int position = m_rows.count();
    m_rows.insert(position, std::to_string(entry.sequenceIndex + 1));
    m_rows.setText(position, 1, reply.name());
    m_rows.setText(position, 2, common::formatPadded(reply.ip));
}

void DeviceTable::removeRow(const DeviceEntry& entry, bool fromBottom) {
    const int number = entry.sequenceIndex + 1;
    // When no row shows the number, nothing is removed.
    const int position = fromBottom ? m_rows.findLast(number) : m_rows.findFirst(number);
    if (position >= 0) m_rows.remove(position);
}

void DeviceTable::updateFromStatus(DeviceEntry& entry, const DeviceReply& reply) {
    entry.family = protocol::Family::First;
    entry.ip = reply.ip;
    entry.mac = reply.mac;
    entry.mask = reply.mask;
    entry.httpPort = reply.httpPort;
    // A reply too short to carry the port marks it absent; DNS servers and the IP mode are copied
    // only when the reply has them, so earlier values otherwise remain.
    entry.portPresent = reply.length >= static_cast<int>(protocol::reply::kFirstPortMinLength);
    entry.dnsPresent = reply.dnsPresent;
    if (reply.dnsPresent) {
        entry.dns1 = reply.dns1;
        entry.dns2 = reply.dns2;
    }
    entry.ipModePresent = reply.ipModePresent;
    if (reply.ipModePresent) entry.dhcpOn = reply.dhcpOn;
}

void DeviceTable::takeGatewayAndName(DeviceEntry& entry, const DeviceReply& reply) {
    entry.gateway = reply.gateway;
    const std::string name = reply.name();
    entry.setName(name, protocol::reply::kFirstNameWidth);
}

void DeviceTable::takeInterface(DeviceEntry& entry, HeardOn heardOn) {
    // Only an entry without an interface takes one, and only from a datagram whose interface is
    // known, so the first interface heard on sticks.
    if (entry.interfaceIndex != 0 || heardOn.index == 0) return;
    entry.interfaceIndex = heardOn.index;
    entry.interfaceName = heardOn.name;
}

DeviceTable::EntryRef DeviceTable::findSameDevice(const DeviceReply& reply, HeardOn heardOn,
                                                  bool passOverZeroAddresses) {
    // One pass over the MAC's entries in table order: an address match returns at once, otherwise
    // the first entry on this interface or on an unknown one is kept. With A (address X, interface
    // 2) and B (address Y, interface 3), a reply with address Z on interface 3 gives B, and on
    // interface 4 gives end().
    const auto found = m_byMac.find(reply.mac);
    if (found == m_byMac.end()) return m_entries.end();
    EntryRef onThisInterface = m_entries.end();
    for (const EntryRef& ref : found->second) {
        // Only the first octet is checked for the zero address.
        if (passOverZeroAddresses && ref->ip[0] == 0) continue;
        if (heardOn.index == 0) return ref;  // the MAC address alone decides
        // The address it reports, wherever it is heard: one device on two links.
        if (ref->ip == reply.ip) return ref;
        if (onThisInterface == m_entries.end() &&
            (ref->interfaceIndex == heardOn.index || ref->interfaceIndex == 0))
            onThisInterface = ref;
    }
    // A new address on the entry's own interface: the device moved. Anything
    // else is a twin on another link.
    return onThisInterface;
}

bool DeviceTable::applyFirstStatus(const DeviceReply& reply, HeardOn heardOn) {
    if (m_entries.empty()) {
        DeviceEntry entry;
        // The very first device of a scan follows the same length rule as
        // every other: which device happens to answer first must not decide
        // the port shown, nor what a later check of that port concludes.
        updateFromStatus(entry, reply);
        takeInterface(entry, heardOn);
        entry.sequenceIndex = allocateIndex();
        const EntryRef ref = appendEntry(entry);
        // The row comes from the reply, so it can be added before the name is stored in the entry.
        addRow(*ref, reply);
        takeGatewayAndName(*ref, reply);
        return true;
    }

    // Entries whose address begins with 0 are passed over: such a device gets
    // a further entry with every status reply.
    EntryRef match = findSameDevice(reply, heardOn, true);

    bool changed = false;
    if (match == m_entries.end()) {
        // The MAC address goes in before the entry is indexed under it.
        DeviceEntry entry;
        entry.mac = reply.mac;
        // This entry has only its MAC and sequenceIndex -1, so the check below gives it a number
        // and a row.
        match = appendEntry(entry);
    } else {
        // The busy mark brackets only the redraw; the hook runs here with the mutex held.
        m_busy.store(true);
        if (m_busyHook) m_busyHook();
        // This compares the entry's old address and name, before updateFromStatus and
        // takeGatewayAndName overwrite them below.
        const bool sameRow =
            match->ip == reply.ip && std::memcmp(match->name.data(), reply.nameField.data(),
                                                 protocol::reply::kFirstNameWidth) == 0;
        if (!sameRow) {
            // The row moves to the bottom and keeps its number; rows change only when the address
            // or name differs.
            removeRow(*match, false);
            addRow(*match, reply);
            changed = true;
        }
        m_busy.store(false);
    }
    updateFromStatus(*match, reply);
    takeInterface(*match, heardOn);
    if (match->sequenceIndex == -1) {
        match->sequenceIndex = allocateIndex();
        addRow(*match, reply);
        changed = true;
    }
    takeGatewayAndName(*match, reply);
    return changed;
}

bool DeviceTable::applyFirstShortUpdate(const DeviceReply& reply, HeardOn heardOn) {
    const EntryRef match = findSameDevice(reply, heardOn, false);
    // A short update from an unknown device adds nothing.
    if (match == m_entries.end()) return false;
    DeviceEntry& entry = *match;
    takeInterface(entry, heardOn);
    // The device's row goes to the bottom under a fresh number, so the row count stays the same.
    removeRow(entry, false);
    entry.sequenceIndex = allocateIndex();
    addRow(entry, reply);
    takeGatewayAndName(entry, reply);
    return true;
}

bool DeviceTable::applySecond(const DeviceReply& reply, HeardOn heardOn) {
    DeviceEntry entry;
    entry.family = protocol::Family::Second;
    entry.ip = reply.ip;
    entry.mac = reply.mac;
    entry.mask = reply.mask;
    entry.gateway = reply.gateway;
    // The name field is copied raw, without looking for a zero byte.
    std::copy_n(reply.nameField.begin(), protocol::reply::kSecondNameWidth, entry.name.begin());
    entry.httpPort = reply.httpPort;
    entry.dnsPresent = false;
    entry.ipModePresent = reply.ipModePresent;
    entry.dhcpOn = reply.dhcpOn;

    int noted = -1;
    bool wasSelected = false;
    // A matched old entry is replaced, not updated: its row is removed (searching from the
    // bottom), its number and interface carried over, and it is unlinked, so the new entry gets a
    // new id.
    if (const EntryRef old = findSameDevice(reply, heardOn, false); old != m_entries.end()) {
        removeRow(*old, true);
        noted = old->sequenceIndex;
        wasSelected = old->id == m_selectedId;
        // The replacing entry stands for the same device: it keeps its interface.
        entry.interfaceIndex = old->interfaceIndex;
        entry.interfaceName = std::move(old->interfaceName);
        unlinkEntry(old);
    }
    takeInterface(entry, heardOn);
    const EntryRef ref = appendEntry(std::move(entry));
    // A replacing entry shows the old number; only a new device draws one.
    ref->sequenceIndex = noted >= 0 ? noted : allocateIndex();
    // The released entry's selection moves to the entry that replaced it.
    if (wasSelected) m_selectedId = ref->id;
    addRow(*ref, reply);
    return true;
}

void DeviceTable::clear() {
    {
        std::lock_guard lock(m_mutex);
        // m_nextId is not reset, so ids never repeat for the table's life; the listener is always
        // called afterwards.
        m_entries.clear();
        m_byMac.clear();
        m_rows.clear();
        m_nextIndex = 0;
        m_selectedId = 0;
    }
    notify(true);
}

bool DeviceTable::selectByNumber(int number) {
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_entries)
        if (entry.sequenceIndex == number - 1) {
            m_selectedId = entry.id;
            return true;
        }
    return false;
}

void DeviceTable::clearSelection() {
    std::lock_guard lock(m_mutex);
    m_selectedId = 0;
}

std::optional<DeviceEntry> DeviceTable::selected() const {
    std::lock_guard lock(m_mutex);
    if (m_selectedId == 0) return std::nullopt;
    for (const auto& entry : m_entries)
        if (entry.id == m_selectedId) return entry;
    return std::nullopt;
}

bool DeviceTable::updateSelected(const std::function<void(DeviceEntry&)>& change) {
    std::lock_guard lock(m_mutex);
    if (m_selectedId == 0) return false;
    for (auto& entry : m_entries)
        if (entry.id == m_selectedId) {
            const common::Mac before = entry.mac;
            change(entry);
            // Restoring the MAC keeps the entry under the key m_byMac holds it by.
            entry.mac = before;  // the key never changes under the index
            return true;
        }
    return false;
}

std::optional<DeviceEntry> DeviceTable::findByNumber(int number) const {
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_entries)
        if (entry.sequenceIndex == number - 1) return entry;
    return std::nullopt;
}

std::optional<DeviceEntry> DeviceTable::findByMac(const common::Mac& mac) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_byMac.find(mac);
    if (found == m_byMac.end()) return std::nullopt;
    // front() is the first entry with this MAC in table order.
    return *found->second.front();
}

std::vector<DeviceEntry> DeviceTable::findAllByMac(const common::Mac& mac) const {
    std::lock_guard lock(m_mutex);
    std::vector<DeviceEntry> out;
    if (const auto found = m_byMac.find(mac); found != m_byMac.end())
        for (const EntryRef& ref : found->second) out.push_back(*ref);
    return out;
}

void DeviceTable::setLocalAddressSource(
    std::function<std::vector<common::net::LocalAddress>()> source) {
    m_localAddressSource = std::move(source);
}

std::vector<common::net::LocalAddress> DeviceTable::localAddresses() const {
    // Not under the mutex: the source asks the system, and the table's own
    // state is not involved.
    return m_localAddressSource ? m_localAddressSource() : std::vector<common::net::LocalAddress>{};
}

std::vector<DeviceEntry> DeviceTable::entries() const {
    std::lock_guard lock(m_mutex);
    // Copies, so the caller holds nothing that the receive thread changes.
    return {m_entries.begin(), m_entries.end()};
}

std::size_t DeviceTable::size() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

}  // namespace scanner::net
