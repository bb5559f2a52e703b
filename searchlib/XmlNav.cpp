/*
 * Adds a size-capped parse, a step into a SOAP envelope's Body and a boolean read with a fallback
 * to the shared XML reader.
 */
#include "searchlib/XmlNav.h"

namespace searchlib::xml {

bool load(onvif::xml::Document& document, std::string_view bytes) {
    constexpr std::size_t kMaxDocument = 1 << 20;
    // 1 << 20 is 1048576 bytes; larger input is refused before any parsing.
    if (bytes.size() > kMaxDocument) return false;
    return document.parse(bytes);
}

Node soapBody(const onvif::xml::Document& document) {
    const Node root = document.root();
    if (root.name() != "Envelope") return {};
    return root.child("Body");
}

bool boolean(const Node& node, bool fallback) {
    return onvif::xml::parseBoolean(node.text()).value_or(fallback);
}

}  // namespace searchlib::xml
