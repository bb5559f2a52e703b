/*
 * Tests the XML reader and escape: lookup of elements by local name whatever their prefix,
 * namespace resolution from prefixes and default declarations, attributes, text and CDATA, and the
 * empty answers a missing node gives. Malformed inputs must fail with a non-empty error and no
 * root. A document nested a hundred thousand levels deep must parse and be searched without a
 * crash.
 */
#include <gtest/gtest.h>

#include "onvif/Namespaces.h"
#include "onvif/Xml.h"

namespace onvif::xml {
namespace {

// The sample mixes prefixes, a default namespace declared on the element itself, padded text and a
// CDATA section, so each check below has something to match.
constexpr std::string_view kProbe = R"(<?xml version="1.0" encoding="UTF-8"?>
<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope"
            xmlns:w="http://schemas.xmlsoap.org/ws/2004/08/addressing"
            xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery">
  <e:Header><w:MessageID> uuid:1 </w:MessageID></e:Header>
  <e:Body><d:Probe><d:Types>dn:NetworkVideoTransmitter</d:Types><![CDATA[x]]></d:Probe>
    <Other a:id="7" xmlns:a="urn:a" xmlns="urn:default"/></e:Body>
</e:Envelope>)";

TEST(XmlReader, FindsByLocalNameWhateverThePrefix) {
    Document doc;
    ASSERT_TRUE(doc.parse(kProbe)) << doc.error();
    const Node root = doc.root();
    EXPECT_EQ(root.name(), "Envelope");
    EXPECT_EQ(root.namespaceUri(), ns::kSoapEnvelope);
    // Text read through childText has the spaces around uuid:1 trimmed.
    EXPECT_EQ(root.child("Header").childText("MessageID"), "uuid:1");
    const Node probe = root.child("Body").child("Probe");
    EXPECT_EQ(probe.childText("Types"), "dn:NetworkVideoTransmitter");
    // The CDATA content counts as Probe's own text, while its Types child's text does not.
    EXPECT_EQ(probe.text(), "x");
    EXPECT_EQ(probe.namespaceUri(), ns::kWsd);
    // A prefix declared only on the root resolves from a descendant, so lookups climb through the
    // ancestors.
    EXPECT_EQ(probe.resolvePrefix("w"), ns::kWsa);
    EXPECT_EQ(root.find("Types").text(), "dn:NetworkVideoTransmitter");
    const Node other = root.find("Other");
    EXPECT_EQ(other.namespaceUri(), "urn:default");
    EXPECT_EQ(other.attribute("id"), "7");
    // Attributes are found by local name, so a:id answers to id, and the prefix a is not itself an
    // attribute.
    EXPECT_FALSE(other.attribute("a"));
    // Only element children count here: Header and Body, with the whitespace between them left
    // out.
    EXPECT_EQ(root.children().size(), 2u);
    EXPECT_EQ(root.child("Body").children("Probe").size(), 1u);
}

TEST(XmlReader, MissingNodesAnswerEmpty) {
    Document doc;
    ASSERT_TRUE(doc.parse("<a/>"));
    // Asking a missing node for a child gives another missing node, so chains need no checks
    // between steps.
    const Node missing = doc.root().child("b").child("c");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.name(), "");
    EXPECT_EQ(missing.text(), "");
    EXPECT_EQ(missing.namespaceUri(), "");
    EXPECT_FALSE(missing.attribute("x"));
    EXPECT_FALSE(missing.find("a"));
    EXPECT_TRUE(missing.children().empty());
    // A Document that was never parsed has no root.
    EXPECT_FALSE(Document().root());
}

struct MalformedCase {
    const char* name;
    std::string text;
};
class XmlMalformed : public testing::TestWithParam<MalformedCase> {};
TEST_P(XmlMalformed, RefusedWithAReason) {
    Document doc;
    EXPECT_FALSE(doc.parse(GetParam().text));
    EXPECT_FALSE(doc.error().empty());
    EXPECT_FALSE(doc.root());
}
// The nul case keeps its zero byte by building the string with an explicit length of seven, which
// also leaves the closing tag unfinished.
INSTANTIATE_TEST_SUITE_P(Table, XmlMalformed,
                         testing::Values(MalformedCase{"empty", ""},
                                         MalformedCase{"text_only", "hello"},
                                         MalformedCase{"unclosed", "<a><b></a>"},
                                         MalformedCase{"unclosed_attribute", "<a x=\"1></a>"},
                                         MalformedCase{"two_roots_unclosed", "<a></a><b>"},
                                         MalformedCase{"nul_bytes", std::string("<a>\0</a", 7)}),
                         [](const auto& info) { return std::string(info.param.name); });

// A hundred thousand nested elements would overflow a parser or a find that recursed; both the
// found and the not-found search must walk the full depth.
TEST(XmlReader, DeepNestingNeitherCrashesNorRecurses) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    deep += "<leaf>x</leaf>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    Document doc;
    ASSERT_TRUE(doc.parse(deep));
    EXPECT_EQ(doc.root().find("leaf").text(), "x");
    EXPECT_FALSE(doc.root().find("none"));
}

// Quotes and apostrophes are escaped as well, so the output can sit inside either kind of
// attribute quote.
TEST(XmlEscape, AllFiveCharacters) {
    EXPECT_EQ(escape(R"(<a&"b'>)"), "&lt;a&amp;&quot;b&apos;&gt;");
}

}  // namespace
}  // namespace onvif::xml
