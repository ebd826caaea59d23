// Every error of the reader, with its exact location and text. A case lists all errors of its file.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "qmx/qmx_xml.h"

namespace {

using Errors = std::vector<std::string>;

Errors ErrorsOf(std::string_view text) {
  const qmx::ReadResult result = qmx::ReadXml(text);
  EXPECT_EQ(result.schema.has_value(), result.errors.empty());
  Errors errors;
  for (const qmx::ReadError& error : result.errors) {
    errors.push_back(std::to_string(error.location.line) + ":" + std::to_string(error.location.column) + ": " + error.text);
  }
  return errors;
}

struct Case {
  std::string name;
  std::string xml;
  Errors errors;
};

std::ostream& operator<<(std::ostream& out, const Case& test) { return out << test.name; }

// The content of a library on line 2.
std::string Lib(const std::string& content, const std::string& protocol = "QMX") {
  return "<metalib name='m' version='1' protocol='" + protocol + "'>\n" + content + "\n</metalib>\n";
}

// The content of meta "t" on line 3, after an entry "a" on line 2.
std::string Table(const std::string& content, const std::string& protocol = "QMX") {
  return Lib("<meta name='t'><entry name='a' id='1' type='int32'/>\n" + content + "\n</meta>", protocol);
}

// An entry "b" on line 3 with these attributes.
std::string Entry(const std::string& attributes) { return Table("<entry name='b' " + attributes + "/>"); }

constexpr char kTypes[] =
    "; allowed: int8, uint8, int16, uint16, int32, uint32, int64, uint64, float, double, bool, datetime, string, bytes, or a "
    "meta "
    "of this library";
constexpr char kRefer[] = "; allowed: an integer entry with count 1, declared before it in the same meta";
constexpr char kEntryAttributes[] = "; allowed: name, type, id, version, size, count, refer, customattr2, desc";
constexpr char kInMeta[] = "; allowed in element 'meta': entry, primarykey, splittablekey, index";
constexpr char kSame[] = "; allowed: entries of the same meta";

std::vector<Case> ElementCases() {
  return {
      {"UnknownRoot", "<schema/>", {"1:1: unknown element; allowed as the outermost element: metalib"}},
      {"MistypedRoot",
       "\n<metalb/>",
       {"2:1: unknown element 'metalb' (did you mean 'metalib'?); allowed as the outermost element: metalib"}},
      {"MetaAsRoot",
       "<meta name='t'><entry name='a' type='int8'/></meta>",
       {"1:1: element 'meta' in the wrong place; allowed as the outermost element: metalib"}},
      {"UnknownInMetalib", Lib("<table/>"), {"2:1: unknown element 'table'; allowed in element 'metalib': meta"}},
      {"MistypedMeta",
       Lib("  <mta name='t'><entry/>text<foo/></mta>"),
       {"2:3: unknown element 'mta' (did you mean 'meta'?); allowed in element 'metalib': meta"}},
      {"UpperCaseMeta",
       Lib("<META/>"),
       {"2:1: unknown element 'META' (did you mean 'meta'?); allowed in element 'metalib': meta"}},
      {"UnknownInMeta", Table("<sortkey/>"), {std::string("3:1: unknown element 'sortkey'") + kInMeta}},
      {"MistypedEntry", Table("<entyr/>"), {std::string("3:1: unknown element 'entyr' (did you mean 'entry'?)") + kInMeta}},
      {"UnknownInEntry",
       Table("<entry name='b' type='int8'><foo/></entry>"),
       {"3:29: unknown element 'foo'; allowed in element 'entry': none"}},
      {"EntryInMetalib",
       Lib("<entry name='a' type='int8'/>"),
       {"2:1: element 'entry' in the wrong place; allowed in element 'metalib': meta"}},
      {"MetaInMeta", Table("<meta name='u'/>"), {std::string("3:1: element 'meta' in the wrong place") + kInMeta}},
      {"MetalibInMetalib",
       Lib("<metalib name='x' version='1'/>"),
       {"2:1: element 'metalib' in the wrong place; allowed in element 'metalib': meta"}},
      {"MetalibInMeta", Table("<metalib/>"), {std::string("3:1: element 'metalib' in the wrong place") + kInMeta}},
      {"EntryInEntry",
       Table("<entry name='b' type='int8'><entry name='c' type='int8'/></entry>"),
       {"3:29: element 'entry' in the wrong place; allowed in element 'entry': none"}},
      {"ColumnInMeta", Table("<column entry='a'/>"), {std::string("3:1: element 'column' in the wrong place") + kInMeta}},
      {"EntryInIndex",
       Table("<index name='i'><entry name='b' type='int8'/></index>"),
       {"3:17: element 'entry' in the wrong place; allowed in element 'index': column"}},
      {"KeyInIndex",
       Table("<index name='i'><column entry='a'/><primarykey entries='a'/></index>"),
       {"3:36: element 'primarykey' in the wrong place; allowed in element 'index': column"}},
      {"MetaWithoutEntries", Lib("<meta name='t'/>"), {"2:1: meta 't' has no entries; allowed: at least one"}},
      {"MetaWithKeysOnly",
       Lib("<meta name='t'><primarykey entries='a'/></meta>"),
       {"2:1: meta 't' has no entries; allowed: at least one",
        std::string("2:37: the primary key names 'a', which is not an entry of meta 't'") + kSame}},
      {"RefusedEntryIsNoMissingOne",
       Lib("<meta name='t'><entri name='a'/></meta>"),
       {std::string("2:16: unknown element 'entri' (did you mean 'entry'?)") + kInMeta}},
      {"SecondPrimaryKey",
       Table("<primarykey entries='a'/><primarykey entries='a'/>"),
       {"3:26: a second 'primarykey' in meta 't'; allowed: at most one"}},
      {"SecondSplittableKey",
       Table("<splittablekey entries='a'/><splittablekey/>"),
       {"3:29: element 'splittablekey' has no attribute 'entries'; required: entries",
        "3:29: a second 'splittablekey' in meta 't'; allowed: at most one"}},
      {"IndexWithoutColumns", Table("<index name='i'/>"), {"3:1: index 'i' has no columns; allowed: at least one"}},
      {"IndexOfRefusedColumns",
       Table("<index name='i'><colum entry='a'/></index>"),
       {"3:17: unknown element 'colum' (did you mean 'column'?); allowed in element 'index': column"}},
  };
}

std::vector<Case> TextCases() {
  const std::string tail = " between elements; allowed: elements and comments";
  return {
      {"Text", Table("  hello"), {"3:3: text 'hello'" + tail}},
      {"TextOnceBetweenTwoTags",
       Table("one<!-- c -->two\nthree<index name='i'><column entry='a'/></index>four"),
       {"3:1: text 'one'" + tail, "4:49: text 'four'" + tail}},
      {"TextInMetalib", Lib("x"), {"2:1: text 'x'" + tail}},
      {"TextInEntry", Table("<entry name='b' type='int8'>5</entry>"), {"3:29: text '5'" + tail}},
      {"TextAfterLines", Table("\n\n \tx"), {"5:3: text 'x'" + tail}},
      {"TextByReference", Table("  &#65;"), {"3:3: text 'A'" + tail}},
      {"TextByEntity", Table(" &lt;x"), {"3:2: text '<'" + tail}},
      {"TextInCdata", Table("<![CDATA[  <x>]]>"), {"3:12: text '<x>'" + tail}},
      {"NoBreakSpaceIsText", Table("\xC2\xA0"), {"3:1: text '\xC2\xA0'" + tail}},
      {"LongText", Table(std::string(61, 'x')), {"3:1: text '" + std::string(60, 'x') + "...'" + tail}},
  };
}

std::vector<Case> AttributeCases() {
  return {
      {"UnknownInRoot",
       "<metalib name='m' version='1' nmae='x'/>",
       {"1:31: unknown attribute 'nmae' of element 'metalib' (did you mean 'name'?); allowed: name, version, protocol, desc"}},
      {"UnknownInMeta",
       Lib("<meta name='t' type='x'><entry name='a' type='int8'/></meta>"),
       {"2:16: unknown attribute 'type' of element 'meta'; allowed: name, kind, customattr, desc"}},
      {"UnknownInEntry",
       Entry("type='int8' customattr='x'"),
       {std::string("3:29: unknown attribute 'customattr' of element 'entry' (did you mean 'customattr2'?)") + kEntryAttributes}},
      {"UnknownInKey",
       Table("<primarykey entry='a'/>"),
       {"3:1: element 'primarykey' has no attribute 'entries'; required: entries",
        "3:13: unknown attribute 'entry' of element 'primarykey'; allowed: entries, desc"}},
      {"UnknownInColumn",
       Table("<index name='i'><column name='a' entry='a'/></index>"),
       {"3:25: unknown attribute 'name' of element 'column'; allowed: entry, desc"}},
      {"Namespace",
       "<metalib xmlns='urn:x' name='m' version='1'/>",
       {"1:10: unknown attribute 'xmlns' of element 'metalib'; allowed: name, version, protocol, desc"}},
      {"MissingInRoot",
       "<metalib/>",
       {"1:1: element 'metalib' has no attribute 'name'; required: name, version",
        "1:1: element 'metalib' has no attribute 'version'; required: name, version"}},
      {"MissingInMeta",
       Lib("<meta><entry name='a' type='int8'/></meta>"),
       {"2:1: element 'meta' has no attribute 'name'; required: name"}},
      {"MissingName", Table("<entry type='int8'/>"), {"3:1: element 'entry' has no attribute 'name'; required: name, type"}},
      {"MissingType", Entry("id='4'"), {"3:1: element 'entry' has no attribute 'type'; required: name, type"}},
      {"MissingInIndex",
       Table("<index><column entry='a'/></index>"),
       {"3:1: element 'index' has no attribute 'name'; required: name"}},
      {"MissingInColumn",
       Table("<index name='i'><column/></index>"),
       {"3:17: element 'column' has no attribute 'entry'; required: entry"}},
      {"ProtocolChoice",
       "<metalib name='m' version='1' protocol='qmx'/>",
       {"1:41: 'protocol' is 'qmx' (did you mean 'QMX'?); allowed: QMX, TLV"}},
      {"KindChoice",
       Lib("<meta name='t' kind='struct'><entry name='a' type='int8'/></meta>"),
       {"2:22: 'kind' is 'struct'; allowed: structure, union"}},
      {"DirectionChoice",
       Table("<index name='i'><column entry='a' desc='yes'/></index>"),
       {"3:41: 'desc' is 'yes'; allowed: true, false"}},
      {"EmptyChoice", "<metalib name='m' version='1' protocol=''/>", {"1:41: 'protocol' is ''; allowed: QMX, TLV"}},
      {"ValueOnTheNextLine",
       Entry("type='int8'\n  count\n = \n  'x'"),
       {"6:4: 'count' is 'x', which is not a number; allowed: 1 to 2147483647"}},
  };
}

std::vector<Case> NumberCases() {
  const std::string not_a_number = ", which is not a number; allowed: 0 to 2147483647";
  std::vector<Case> cases = {
      {"LibraryVersion",
       "<metalib name='m' version='2147483648'/>",
       {"1:28: 'version' is '2147483648', out of range; allowed: 0 to 2147483647"}},
      {"EntryVersion", Entry("type='int8' version='-1'"), {"3:38: 'version' is '-1'" + not_a_number}},
      {"IdOutOfRange",
       Entry("type='int8' id='4294967296'"),
       {"3:33: 'id' is '4294967296', out of range; allowed: 0 to 2147483647"}},
      {"CountZero", Entry("type='int8' count='0'"), {"3:36: 'count' is '0', out of range; allowed: 1 to 2147483647"}},
      {"CountTooLarge",
       Entry("type='int8' count='2147483648'"),
       {"3:36: 'count' is '2147483648', out of range; allowed: 1 to 2147483647"}},
      {"SizeZero", Entry("type='string' size='0'"), {"3:37: 'size' is '0', out of range; allowed: 1 to 9223372036854775807"}},
      {"SizeTooLarge",
       Entry("type='bytes' size='9223372036854775808'"),
       {"3:36: 'size' is '9223372036854775808', out of range; allowed: 1 to 9223372036854775807"}},
      {"BeyondSixtyFourBits",
       Entry("type='bytes' size='99999999999999999999999'"),
       {"3:36: 'size' is '99999999999999999999999', out of range; allowed: 1 to 9223372036854775807"}},
  };
  for (const char* bad : {"", " 1", "1 ", "+1", "-0", "0x1", "1e3", "1.0", "1,000", "one", "١"}) {
    cases.push_back({"NotANumber" + std::to_string(cases.size()),
                     Entry("type='int8' id='" + std::string(bad) + "'"),
                     {"3:33: 'id' is '" + std::string(bad) + "'" + not_a_number}});
  }
  return cases;
}

std::vector<Case> NameCases() {
  return {
      {"SecondMeta",
       Lib("<meta name='t'><entry name='a' type='int8'/></meta>\n<meta name='t'><entry name='a' type='int8'/></meta>"),
       {"3:13: a second meta 't'; allowed: unique names"}},
      {"SecondEntry",
       Table("<entry type='int8' name='a'/><entry type='int8' name='a'/>"),
       {"3:26: a second entry 'a' in meta 't'; allowed: unique names",
        "3:55: a second entry 'a' in meta 't'; allowed: unique names"}},
      {"SecondIndex",
       Table("<index name='i'><column entry='a'/></index>\n<index name='i'><column entry='a'/></index>"),
       {"4:14: a second index 'i' in meta 't'; allowed: unique names"}},
      {"SecondEmptyName",
       Table("<entry name='' type='int8'/><entry name='' type='int8'/>"),
       {"3:42: a second entry '' in meta 't'; allowed: unique names"}},
      {"TlvWithoutId",
       Table("<entry name='b' type='int8'/>", "TLV"),
       {"3:1: entry 'b' has no attribute 'id'; required in a TLV library"}},
      {"TlvSecondId",
       Table("<entry name='b' type='int8' id='01'/>", "TLV"),
       {"3:33: a second entry with id 1 in meta 't'; allowed in a TLV library: unique ids"}},
      {"TlvBadIdIsNoMissingOne",
       Table("<entry name='b' type='int8' id='x'/>", "TLV"),
       {"3:33: 'id' is 'x', which is not a number; allowed: 0 to 2147483647"}},
      {"UnknownType", Entry("type='money'"), {std::string("3:23: unknown type 'money'") + kTypes}},
      {"MistypedType", Entry("type='Int32'"), {std::string("3:23: unknown type 'Int32' (did you mean 'int32'?)") + kTypes}},
      {"MistypedMetaAsType",
       Lib("<meta name='t'><entry name='a' type='items'/></meta><meta name='item'><entry name='x' type='int8'/></meta>"),
       {std::string("2:38: unknown type 'items' (did you mean 'item'?)") + kTypes}},
      {"SizeMissing", Entry("type='string'"), {"3:1: entry 'b' has no attribute 'size'; required for type 'string'"}},
      {"SizeMissingForBytes", Entry("type='bytes'"), {"3:1: entry 'b' has no attribute 'size'; required for type 'bytes'"}},
      {"SizeOfANumber",
       Entry("type='int8' size='1'"),
       {"3:35: 'size' is given for type 'int8'; allowed for types: string, bytes"}},
      {"SizeOfAStructure",
       Lib("<meta name='t'><entry name='a' type='item' size='1'/></meta><meta name='item'><entry name='x' type='int8'/></meta>"),
       {"2:50: 'size' is given for type 'item'; allowed for types: string, bytes"}},
  };
}

std::vector<Case> ReferenceCases() {
  return {
      {"ReferEmpty", Entry("type='int8' refer=''"), {std::string("3:36: 'refer' is empty") + kRefer}},
      {"ReferUnknown",
       Entry("type='int8' refer='nn'"),
       {std::string("3:36: entry 'b' refers to 'nn', which is not an entry of meta 't'") + kRefer}},
      {"ReferItself", Entry("type='int8' refer='b'"), {std::string("3:36: entry 'b' refers to 'b', the entry itself") + kRefer}},
      {"ReferLater",
       Table("<entry name='b' type='int8' refer='n'/><entry name='n' type='int8'/>"),
       {std::string("3:36: entry 'b' refers to 'n', which is declared after it") + kRefer}},
      {"ReferFloat",
       Table("<entry name='n' type='float'/><entry name='b' type='int8' refer='n'/>"),
       {std::string("3:66: entry 'b' refers to 'n' of type 'float'") + kRefer}},
      {"ReferStructure",
       Lib("<meta name='i'><entry name='x' type='int8'/></meta>\n"
           "<meta name='t'><entry name='n' type='i'/><entry name='b' type='int8' refer='n'/></meta>"),
       {std::string("3:77: entry 'b' refers to 'n' of type 'i'") + kRefer}},
      {"ReferMany",
       Table("<entry name='n' type='int8' count='2'/><entry name='b' type='int8' refer='n'/>"),
       {std::string("3:75: entry 'b' refers to 'n' with count 2") + kRefer}},
      {"ReferOtherMeta",
       Lib("<meta name='s'><entry name='n' type='int8'/></meta>\n<meta name='t'><entry name='b' type='int8' refer='n'/></meta>"),
       {std::string("3:51: entry 'b' refers to 'n', which is not an entry of meta 't'") + kRefer}},
      {"EmptyKey",
       Table("<primarykey entries=''/>"),
       {"3:22: 'entries' names no entry; allowed: one or more names, separated by blanks"}},
      {"BlankKey",
       Table("<splittablekey entries=' &#9;&#10;'/>"),
       {"3:25: 'entries' names no entry; allowed: one or more names, separated by blanks"}},
      {"UnknownKeyEntries",
       Table("<primarykey entries='a uid zone'/>"),
       {std::string("3:22: the primary key names 'uid', which is not an entry of meta 't'") + kSame,
        std::string("3:22: the primary key names 'zone', which is not an entry of meta 't'") + kSame}},
      {"KeySeparatedByCommas",
       Table("<splittablekey entries='a,b'/>"),
       {std::string("3:25: the splittable key names 'a,b', which is not an entry of meta 't'") + kSame}},
      {"UnknownColumn",
       Table("<index name='i'><column entry='a'/><column entry='A'/></index>"),
       {std::string("3:51: index 'i' names 'A', which is not an entry of meta 't' (did you mean 'a'?)") + kSame}},
      {"ContainsItself",
       Lib("<meta name='a'><entry name='x' type='a'/></meta>"),
       {"2:38: structure 'a' contains itself: 'a' -> 'a'; allowed: structures without cycles"}},
      {"ContainsItselfDeeper",
       Lib("<meta name='a'><entry name='x' type='b'/></meta>\n<meta name='b'><entry name='y' type='a'/></meta>"),
       {"3:38: structure 'a' contains itself: 'a' -> 'b' -> 'a'; allowed: structures without cycles"}},
      {"TooLarge",
       Lib("<meta name='t'><entry name='a' type='string' size='9223372036854775807' count='3'/></meta>"),
       {"2:80: entry 'a' makes meta 't' too large; allowed: at most 18446744073709551615 bytes"}},
  };
}

std::vector<Case> SyntaxCases() {
  const std::string xml = "; allowed: XML 1.0 in UTF-8";
  return {
      {"Empty", "", {"1:1: the file is empty; allowed: exactly one 'metalib'"}},
      {"BlanksOnly", " \n ", {"2:2: no element; allowed: exactly one 'metalib'"}},
      {"ByteOrderMarkOnly", "\xEF\xBB\xBF", {"1:1: no element; allowed: exactly one 'metalib'"}},
      {"CommentOnly", "<!-- x -->", {"1:11: no element; allowed: exactly one 'metalib'"}},
      {"NotXml", "{\"name\": \"m\"}\n", {"1:1: not XML: the file begins like JSON" + xml}},
      {"NotXmlAfterBlanks", "\n  metalib", {"2:3: not XML: the file does not begin with '<'" + xml}},
      {"NotXmlButAKey", "-----BEGIN PRIVATE KEY-----\nMIIE", {"1:1: not XML: the file begins like PEM data" + xml}},
      {"OneByte", "<", {"1:1: the file ends inside a tag, comment or instruction; allowed: a complete one"}},
      {"Utf16Little", std::string("\xFF\xFE<\0a\0", 6), {"1:1: the file is encoded in UTF-16 or UTF-32; allowed: UTF-8"}},
      {"Utf16Big", std::string("\xFE\xFF\0<\0a", 6), {"1:1: the file is encoded in UTF-16 or UTF-32; allowed: UTF-8"}},
      {"Utf16WithoutMark", std::string("<\0a\0", 4), {"1:2: a zero byte; allowed: text in UTF-8"}},
      {"ZeroByte", Lib(std::string("\0", 1)), {"2:1: a zero byte; allowed: text in UTF-8"}},
      {"DeclaredLatin",
       "<?xml version='1.0' encoding='ISO-8859-1'?>" + Lib("<foo/>"),
       {"1:31: encoding 'ISO-8859-1'; allowed: UTF-8, US-ASCII"}},
      {"OtherXmlVersion", "<?xml version='1.1'?>" + Lib(""), {"1:16: XML version '1.1'; allowed: 1.0"}},
      {"DeclaredUtf16",
       "<?xml version='1.0' encoding='UTF-16'?>" + Lib(""),
       {"1:31: encoding 'UTF-16'; allowed: UTF-8, US-ASCII"}},
      {"NotUtf8", Lib("<meta name='\xFF'/>"), {"2:13: byte 0xFF is not UTF-8; allowed: UTF-8"}},
      {"LatinText", Lib("<!-- gr\xFC\xDF -->"), {"2:8: byte 0xFC is not UTF-8; allowed: UTF-8"}},
      {"ControlCharacter", Lib("<meta name='\x01'/>"), {"2:13: not well-formed XML" + xml}},
      {"MergeMark",
       Lib("<meta name='a'>\n<<<<<<< HEAD\n=======\n>>>>>>> other\n"),
       {"3:2: unresolved merge conflict marker" + xml}},
      {"MergeMarkAtTheStart", "<<<<<<< HEAD\n" + Lib(""), {"1:2: unresolved merge conflict marker" + xml}},
      {"LateDeclaration",
       "\n<?xml version='1.0'?>" + Lib(""),
       {"2:1: an XML declaration that is not at the start; allowed: as the first bytes of the file"}},
      {"BrokenDeclaration",
       "<?xml version='1.0' encode='x'?>" + Lib(""),
       {"1:21: malformed XML declaration; allowed: <?xml version=\"1.0\" encoding=\"UTF-8\"?>"}},
      {"Doctype", "<!-- c -->\n<!DOCTYPE metalib>\n" + Lib("<foo/>"), {"2:1: a document type (DTD); allowed: none"}},
      {"DoctypeWithEntities",
       "<!DOCTYPE m [<!ENTITY a 'aa'><!ENTITY b '&a;&a;'>]>" + Lib("&b;"),
       {"1:1: a document type (DTD); allowed: none"}},
      {"ExternalDoctype", "<!DOCTYPE m SYSTEM 'file:///x.dtd'>" + Lib(""), {"1:1: a document type (DTD); allowed: none"}},
      {"EntityInText", Table(" &amp &x;"), {"3:6: not well-formed XML" + xml}},
      {"UndefinedEntity",
       Lib("<!-- &no; -->&auml;"),
       {"2:14: undefined entity '&auml;'; allowed: &lt; &gt; &amp; &apos; &quot; and character references"}},
      {"UndefinedEntityInAttribute",
       Entry("desc='&lt;&#65;&nbsp;' type='int8'"),
       {"3:32: undefined entity '&nbsp;'; allowed: &lt; &gt; &amp; &apos; &quot; and character references"}},
      {"BadCharacterReference", Lib("&#0;"), {"2:1: reference to an invalid character; allowed: characters of XML 1.0"}},
      {"AttributeTwice", Entry("type='int8' type='int8'"), {"3:29: duplicate attribute; allowed: each attribute once"}},
      {"TwoRoots", Lib("") + "<metalib/>", {"4:1: content after the outermost element; allowed: comments"}},
      {"TextAfterRoot", Lib("") + "x", {"4:1: content after the outermost element; allowed: comments"}},
      {"WrongEndTag",
       Table("</metalib>"),
       {"3:3: the end tag does not match its start tag; allowed: the end tag of the innermost open element"}},
      {"UnquotedAttribute", Entry("type=int8"), {"3:22: not well-formed XML" + xml}},
      {"EndsInside",
       "<metalib name='m' version='1'>\n<meta name='t'>\n",
       {"3:1: the file ends inside element 'meta'; allowed: elements with an end tag"}},
      {"EndsInsideRefused",
       "<foo>",
       {"1:1: unknown element; allowed as the outermost element: metalib",
        "1:6: the file ends inside a refused element; allowed: elements with an end tag"}},
      {"EndsInsideATag",
       "<metalib name='m",
       {"1:1: the file ends inside a tag, comment or instruction; allowed: a complete one"}},
      {"EndsInsideAComment",
       Lib("") + "<!-- x",
       {"4:1: the file ends inside a tag, comment or instruction; allowed: a complete one"}},
      {"EndsInsideCdata",
       "<metalib name='m' version='1'>\n<![CDATA[ x",
       {"2:11: text 'x' between elements; allowed: elements and comments",
        "2:12: the file ends inside a CDATA section; allowed: a complete one"}},
      {"EndsInsideACharacter",
       "<metalib name='m' version='1'>\xE4\xB8",
       {"1:31: the file ends inside a character; allowed: complete UTF-8"}},
  };
}

class Refusal : public ::testing::TestWithParam<Case> {};

TEST_P(Refusal, IsExact) {
  EXPECT_EQ(ErrorsOf(GetParam().xml), GetParam().errors);
  for (const std::string& error : GetParam().errors) EXPECT_EQ(error.find('\n'), std::string::npos);
}

std::string NameOf(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Elements, Refusal, ::testing::ValuesIn(ElementCases()), NameOf);
INSTANTIATE_TEST_SUITE_P(Text, Refusal, ::testing::ValuesIn(TextCases()), NameOf);
INSTANTIATE_TEST_SUITE_P(Attributes, Refusal, ::testing::ValuesIn(AttributeCases()), NameOf);
INSTANTIATE_TEST_SUITE_P(Numbers, Refusal, ::testing::ValuesIn(NumberCases()), NameOf);
INSTANTIATE_TEST_SUITE_P(Names, Refusal, ::testing::ValuesIn(NameCases()), NameOf);
INSTANTIATE_TEST_SUITE_P(References, Refusal, ::testing::ValuesIn(ReferenceCases()), NameOf);
INSTANTIATE_TEST_SUITE_P(Syntax, Refusal, ::testing::ValuesIn(SyntaxCases()), NameOf);

TEST(Refusals, ReportsAllErrorsOfFileInOrder) {
  const std::string text = R"(<?xml version="1.0"?>
<metalib name="mall" version="x" owner="me">
  <meta name="orders">
    <entry name="uid" type="unit64" id="-1"/>
    <entry name="note" type="string"/>
    <entry name="uid" type="int8" count="0"/>
    stray
    <primarykey entries="uid zone"/>
  </meta>
  <mate name="item"/>
  <meta name="orders"/>
</metalib>
)";
  EXPECT_EQ(ErrorsOf(text),
            (Errors{"2:31: 'version' is 'x', which is not a number; allowed: 0 to 2147483647",
                    "2:34: unknown attribute 'owner' of element 'metalib'; allowed: name, version, protocol, desc",
                    std::string("4:29: unknown type 'unit64' (did you mean 'uint64'?)") + kTypes,
                    "4:41: 'id' is '-1', which is not a number; allowed: 0 to 2147483647",
                    "5:5: entry 'note' has no attribute 'size'; required for type 'string'",
                    "6:18: a second entry 'uid' in meta 'orders'; allowed: unique names",
                    "6:42: 'count' is '0', out of range; allowed: 1 to 2147483647",
                    "7:5: text 'stray' between elements; allowed: elements and comments",
                    std::string("8:26: the primary key names 'zone', which is not an entry of meta 'orders'") + kSame,
                    "10:3: unknown element 'mate'; allowed in element 'metalib': meta",
                    "11:3: meta 'orders' has no entries; allowed: at least one",
                    "11:15: a second meta 'orders'; allowed: unique names"}));
}

// The text after a syntax error is unknown, so names that are missing up to there are not reported.
TEST(Refusals, SyntaxErrorIsLast) {
  EXPECT_EQ(
      ErrorsOf("<metalib name='m' version='1'>\n<meta name='t'><entry name='a' type='later' size='1'/><foo/>\n<meta <"),
      (Errors{"2:51: 'size' is given for type 'later'; allowed for types: string, bytes",
              std::string("2:55: unknown element 'foo'") + kInMeta, "3:7: not well-formed XML; allowed: XML 1.0 in UTF-8"}));
}

// An entry with an invalid attribute still counts as an entry.
TEST(Refusals, ErrorsDoNotCauseOthers) {
  EXPECT_EQ(ErrorsOf(Table("<entry name='n' type='int8' count='x'/><entry name='b' size='x' refer='n'/>"
                           "<primarykey entries='b n'/><index name='i'><column entry='b' desc='?'/></index>")),
            (Errors{"3:36: 'count' is 'x', which is not a number; allowed: 1 to 2147483647",
                    "3:40: element 'entry' has no attribute 'type'; required: name, type",
                    "3:62: 'size' is 'x', which is not a number; allowed: 1 to 9223372036854775807",
                    "3:143: 'desc' is '?'; allowed: true, false"}));
}

// Regression: the first 60 bytes of any file appeared in public logs.
TEST(Refusals, NothingIsQuotedFromAFileThatIsNoSchema) {
  const std::vector<std::string> files = {
      "s3cret",
      "root:s3cret:19000:0:99999:7:::\n",
      "{\"password\": \"s3cret\"}",
      "-----BEGIN KEY-----\ns3cret",
      "\x1F\x8Bs3cret",
      "<s3cret/>",
      "<s3cret",
      "<config password='s3cret'>s3cret</config>",
      "<config password='&s3cret;'/>",
      "<config>&s3cret and more;</config>",
      "<config>\xFF</config>",
      "<!-- s3cret --><config s3cret='",
      "<?s3cret?><config></s3cret>",
      "<!DOCTYPE s3cret><config/>",
      "<![CDATA[s3cret",
  };
  for (const std::string& file : files) {
    const Errors errors = ErrorsOf(file);
    EXPECT_FALSE(errors.empty()) << file;
    for (const std::string& error : errors) {
      EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
      EXPECT_EQ(error.find("0xFF"), std::string::npos) << error;
    }
  }
  EXPECT_EQ(ErrorsOf("<config>&s3cret;</config>").back(),
            "1:9: undefined entity; allowed: &lt; &gt; &amp; &apos; &quot; and character references");
  EXPECT_EQ(ErrorsOf("<config>\xFF</config>").back(), "1:9: a byte that is not UTF-8; allowed: UTF-8");
}

TEST(Refusals, NestingOver128Levels) {
  std::string text;
  for (int i = 0; i < 129; ++i) {
    const std::string type = i == 128 ? "int8" : "m" + std::to_string(i + 1);
    text += "<meta name='m" + std::to_string(i) + "'><entry name='a' type='" + type + "'/></meta>\n";
  }
  EXPECT_EQ(ErrorsOf(Lib(text)), (Errors{"2:39: meta 'm0' nests structures 129 levels deep; allowed: at most 128"}));
}

TEST(Refusals, UntrustedTextIsTruncatedAndEscaped) {
  const std::string longer(70, 'y');
  EXPECT_EQ(ErrorsOf(Entry("type='" + longer + "'")), (Errors{"3:23: unknown type '" + std::string(60, 'y') + "...'" + kTypes}));
  EXPECT_EQ(ErrorsOf(Entry("type='&#10;\x7F&#x202E;'")), (Errors{std::string("3:23: unknown type '\\n\\x7f\\u202e'") + kTypes}));
}

}  // namespace
