#pragma once
// A read-only view of an XML document over pugixml that never throws.
//
// SOAP peers pick their own prefixes ("s:", "SOAP-ENV:", "env:", none), so
// elements are found by their local name; namespaceUri() resolves a node's
// prefix for the places where the namespace itself matters (the envelope).
// A missing node is an empty Node: every accessor on it answers empty, so a
// chain such as doc.root().child("Body").child("Probe") needs no checks in
// between.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
struct xml_node_struct;
}  // namespace pugi

namespace onvif::xml {

/// "s:Envelope" -> "Envelope"; "Envelope" -> "Envelope".
std::string_view localName(std::string_view qualifiedName);
/// "s:Envelope" -> "s"; "Envelope" -> "".
std::string_view prefixOf(std::string_view qualifiedName);

class Node {
public:
    Node() = default;
    explicit Node(pugi::xml_node node);

    bool valid() const { return m_node != nullptr; }
    explicit operator bool() const { return valid(); }

    /// Local name of the element; empty for an empty Node.
    std::string_view name() const;
    /// The namespace URI that the element's prefix (or the default namespace)
    /// is bound to in scope; empty when unbound.
    std::string namespaceUri() const;
    /// The first child element with this local name (any prefix).
    Node child(std::string_view local) const;
    /// The child elements with this local name, or all child elements when local is empty.
    std::vector<Node> children(std::string_view local = {}) const;
    /// The first element with this local name below this node, depth first,
    /// this node excluded.
    Node find(std::string_view local) const;
    /// The text content of the element (its text and CDATA children), with
    /// leading and trailing white space removed.
    std::string text() const;
    /// text() of child(local); empty when there is no such child.
    std::string childText(std::string_view local) const;
    /// The attribute with this local name (any prefix), if present.
    std::optional<std::string> attribute(std::string_view local) const;
    /// The namespace URI a prefix is bound to in scope of this element.
    std::string resolvePrefix(std::string_view prefix) const;

private:
    pugi::xml_node_struct* m_node = nullptr;
};

class Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    /// Parses bytes (UTF-8, or any encoding with a byte-order mark or
    /// declaration pugixml knows). False for malformed or empty input, or
    /// when there is no element at all; error() then says why.
    bool parse(std::string_view bytes);
    const std::string& error() const { return m_error; }
    /// The document element; empty before a successful parse.
    Node root() const;

private:
    std::unique_ptr<pugi::xml_document> m_document;
    std::string m_error;
};

/// An xs:boolean value: "true"/"1" and "false"/"0"; std::nullopt otherwise.
std::optional<bool> parseBoolean(std::string_view text);

/// Escapes text for element content and attribute values (& < > " ').
std::string escape(std::string_view text);

}  // namespace onvif::xml
