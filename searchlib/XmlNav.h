#pragma once
// Small additions over the shared XML reader for the client's parsers.

#include <string_view>

#include "onvif/Xml.h"

namespace searchlib::xml {

using onvif::xml::escape;
using onvif::xml::localName;
using Node = onvif::xml::Node;

/// Parses a whole document; false for malformed input or input larger than
/// any answer of ours could be (a megabyte).
bool load(onvif::xml::Document& document, std::string_view bytes);

/// The SOAP body of a parsed envelope, or an empty node when the root is not an Envelope.
Node soapBody(const onvif::xml::Document& document);

/// "true"/"1" and "false"/"0", as xs:boolean allows; anything else gives fallback.
bool boolean(const Node& node, bool fallback);

}  // namespace searchlib::xml
