/*
 * A namespace-aware read layer over pugixml. Document owns the parsed tree, and Node is a small
 * handle holding pugixml's internal node pointer, so Nodes dangle once their Document is reparsed
 * or destroyed. Lookups match local names and ignore prefixes, while namespaceUri resolves a
 * prefix through ancestors' xmlns attributes. A null Node makes name, child, children, find, text
 * and attribute return empty results, so lookup chains need no checks between steps.
 */
#include "onvif/Xml.h"

#include <new>
#include <pugixml.hpp>

namespace onvif::xml {

namespace {

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string_view localName(std::string_view qualifiedName) {
    // Everything after the first colon is the local name: "s:Envelope" gives "Envelope", and
    // "Envelope" stays as it is.
    const auto colon = qualifiedName.find(':');
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

std::string_view prefixOf(std::string_view qualifiedName) {
    const auto colon = qualifiedName.find(':');
    return colon == std::string_view::npos ? std::string_view{} : qualifiedName.substr(0, colon);
}

Node::Node(pugi::xml_node node) : m_node(node.internal_object()) {}

std::string_view Node::name() const {
    if (!m_node) return {};
    return localName(pugi::xml_node(m_node).name());
}

// The nearest element, itself included, that declares the prefix wins, and an empty prefix looks
// up the default xmlns. The xml prefix resolves even without a declaration; an undeclared prefix
// gives an empty string.
std::string Node::resolvePrefix(std::string_view prefix) const {
    const std::string attributeName =
        prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    for (pugi::xml_node node(m_node); node; node = node.parent()) {
        if (node.type() != pugi::node_element) continue;
        if (const pugi::xml_attribute a = node.attribute(attributeName.c_str())) return a.value();
    }
    if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
    return {};
}

std::string Node::namespaceUri() const {
    if (!m_node) return {};
    return resolvePrefix(prefixOf(pugi::xml_node(m_node).name()));
}

Node Node::child(std::string_view local) const {
    if (!m_node) return {};
    for (pugi::xml_node c : pugi::xml_node(m_node).children())
        if (c.type() == pugi::node_element && localName(c.name()) == local) return Node(c);
    return {};
}

std::vector<Node> Node::children(std::string_view local) const {
    std::vector<Node> out;
    if (!m_node) return out;
    for (pugi::xml_node c : pugi::xml_node(m_node).children())
        if (c.type() == pugi::node_element && (local.empty() || localName(c.name()) == local))
            out.emplace_back(c);
    return out;
}

Node Node::find(std::string_view local) const {
    if (!m_node) return {};
    // Iterative, so that a hostile document's depth cannot exhaust the stack.
    const pugi::xml_node top(m_node);
    // A depth-first pre-order walk without recursion: it descends to the first child, or else
    // climbs until a sibling exists, stopping at top. It returns the first matching descendant in
    // document order, never top itself.
    pugi::xml_node node = top.first_child();
    while (node) {
        if (node.type() == pugi::node_element && localName(node.name()) == local) return Node(node);
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && node != top && !node.next_sibling()) node = node.parent();
        if (!node || node == top) break;
        node = node.next_sibling();
    }
    return {};
}

std::string Node::text() const {
    if (!m_node) return {};
    std::string out;
    for (pugi::xml_node c : pugi::xml_node(m_node).children())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
    // Only direct text and CDATA children are joined, so text inside nested elements is ignored;
    // the result is trimmed of blanks.
    return std::string(trim(out));
}

std::string Node::childText(std::string_view local) const {
    return child(local).text();
}

std::optional<std::string> Node::attribute(std::string_view local) const {
    if (!m_node) return std::nullopt;
    for (pugi::xml_attribute a : pugi::xml_node(m_node).attributes()) {
        const std::string_view name = a.name();
        // Namespace declarations are skipped, so looking up "wsse" cannot return the value of an
        // xmlns:wsse attribute.
        if (prefixOf(name) == "xmlns" || name == "xmlns") continue;
        if (localName(name) == local) return std::string(a.value());
    }
    return std::nullopt;
}

Document::Document() = default;
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

bool Document::parse(std::string_view bytes) {
    m_error.clear();
    try {
        m_document = std::make_unique<pugi::xml_document>();
        const pugi::xml_parse_result result = m_document->load_buffer(
            bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
            pugi::encoding_auto);
        if (!result) {
            m_error =
                std::string(result.description()) + " at offset " + std::to_string(result.offset);
            m_document.reset();
            return false;
        }
        if (!m_document->document_element()) {
            m_error = "no element";
            m_document.reset();
            return false;
        }
    } catch (const std::bad_alloc&) {
        m_error = "out of memory";
        m_document.reset();
        return false;
    }
    return true;
}

Node Document::root() const {
    if (!m_document) return {};
    return Node(m_document->document_element());
}

std::optional<bool> parseBoolean(std::string_view text) {
    // Only these four spellings are accepted, case-sensitive and untrimmed, so "True" or " true"
    // gives nullopt.
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

// All five XML special characters are escaped, so the result fits both element text and attribute
// values in either quote style.
std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace onvif::xml
