// The outline tree, the document information block and the information
// dictionary, with the date texts they share with the metadata.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"

namespace {

// Trims spaces and control bytes from both ends. Comparing as unsigned keeps bytes from 0x80 up,
// which a signed char would rank below the space and cut. A blank text gives an empty string.
std::string Trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<uint8_t>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<uint8_t>(s[b - 1]) <= ' ') --b;
  return std::string(s.substr(a, b - a));
}

// Whole-second fields together with the offset that holds at that moment, so both date writers
// below work from the same values.
struct TLocalTime {
  int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  long offset = 0;  // seconds east of UTC
};

// The fields of a local time and its offset from UTC at that time.
TLocalTime Local(TDateTime Value) {
  TLocalTime t;
  int32_t ms = 0;
  DecodeDate(Value, t.y, t.mo, t.d);
  DecodeTime(Value, t.h, t.mi, t.s, ms);
  std::tm tm{};
  tm.tm_year = t.y - 1900;
  tm.tm_mon = t.mo - 1;
  tm.tm_mday = t.d;
  tm.tm_hour = t.h;
  tm.tm_min = t.mi;
  tm.tm_sec = t.s;
  // A negative flag makes mktime work out itself whether daylight saving applies on that date, so
  // a summer and a winter date can get different offsets.
  tm.tm_isdst = -1;
  // When no time can be derived here, the offset stays 0 and the date is written as if it were
  // UTC.
  const std::time_t when = std::mktime(&tm);
  std::tm lt{};
  if (when != static_cast<std::time_t>(-1) && localtime_r(&when, &lt) != nullptr)
    t.offset = lt.tm_gmtoff;
  return t;
}

// Reads exactly n decimal digits at position at. out is written only on success, which lets
// ZqPDFDateToXMP keep its default for a part that is absent.
bool Digits(std::string_view s, size_t at, size_t n, int32_t& out) {
  if (at + n > s.size()) return false;
  int32_t v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

}  // namespace

// ---- Dates ----

std::string ZqPDFLocalDate(TDateTime Value) {
  const TLocalTime t = Local(Value);
  char buf[64];
  std::snprintf(buf, sizeof buf, "D:%.4d%.2d%.2d%.2d%.2d%.2d", t.y, t.mo, t.d, t.h, t.mi, t.s);
  std::string s = buf;
  if (t.offset == 0) return s + "Z";
  // The sign is printed separately, so hours and minutes come from the absolute value. An offset
  // of -12600 gives 3 and 30, printed as -03'30'.
  const long a = t.offset < 0 ? -t.offset : t.offset;
  std::snprintf(buf, sizeof buf, "%c%.2ld'%.2ld'", t.offset < 0 ? '-' : '+', a / 3600,
                (a / 60) % 60);
  return s + buf;
}

// Shifts the local fields to UTC, so the result ends in Z whatever the local zone.
std::string ZqXMPUtcDate(TDateTime Value) {
  // Whole seconds, as in the PDF date of the same time.
  const TLocalTime t = Local(Value);
  std::tm tm{};
  tm.tm_year = t.y - 1900;
  tm.tm_mon = t.mo - 1;
  tm.tm_mday = t.d;
  tm.tm_hour = t.h;
  tm.tm_min = t.mi;
  tm.tm_sec = t.s;
  // timegm reads the fields as if they were UTC, and taking off the offset gives the true instant.
  // At 01:30 with an offset of 7200 this is 23:30 on the day before; gmtime_r carries the change
  // of day, month or year.
  const std::time_t utc = timegm(&tm) - t.offset;
  std::tm u{};
  gmtime_r(&utc, &u);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2dZ", u.tm_year + 1900, u.tm_mon + 1,
                u.tm_mday, u.tm_hour, u.tm_min, u.tm_sec);
  return buf;
}

// Turns a PDF date text into the XMP form, keeping its zone instead of converting to UTC. An empty
// result means that the text could not be read as a date.
std::string ZqPDFDateToXMP(std::string_view s) {
  if (s.substr(0, 2) == "D:") s.remove_prefix(2);
  // Only the year is required. Month and day default to 1 and the time to midnight, so "D:2024"
  // becomes 2024-01-01T00:00:00.
  int32_t f[6] = {0, 1, 1, 0, 0, 0};
  if (!Digits(s, 0, 4, f[0])) return {};
  size_t at = 4;
  // Stops at the first part that is not two digits, leaving at on the zone mark or at the end of
  // the text.
  for (int i = 1; i < 6 && Digits(s, at, 2, f[i]); ++i) at += 2;
  if (f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > 31 || f[3] > 23 || f[4] > 59 || f[5] > 59)
    return {};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", f[0], f[1], f[2], f[3], f[4],
                f[5]);
  std::string out = buf;
  // A date without a zone stays without one; no offset is made up for it.
  if (at >= s.size()) return out;
  const char z = s[at];
  if (z == 'Z') return out + "Z";
  if (z != '+' && z != '-') return {};
  int32_t oh = 0, om = 0;
  if (!Digits(s, at + 1, 2, oh) || oh > 23) return {};
  // The apostrophe and the minutes are both optional: "+05'30'" gives +05:30, and "+05" gives
  // +05:00. A closing apostrophe after the minutes is not looked at.
  size_t m = at + 3;
  if (m < s.size() && s[m] == '\'') ++m;
  if (m < s.size() && !Digits(s, m, 2, om)) return {};
  if (om > 59) return {};
  std::snprintf(buf, sizeof buf, "%c%.2d:%.2d", z, oh, om);
  return out + buf;
}

// ---- Outline nodes ----

TZqPDFOutlineNode::TZqPDFOutlineNode(TZqPDFDevice* aOwner, std::u16string Title,
                                     std::u16string DestName, int32_t Mode, int32_t x,
                                     int32_t y, int32_t w, int32_t h, int32_t z)
    : TZqCustomPDFType(aOwner),
      FTitle(std::move(Title)),
      FDestName(std::move(DestName)),
      FDestMode(Mode),
      FDestX(x),
      FDestY(y),
      FDestW(w),
      FDestH(h),
      FDestZoom(z),
      FCharSet(aOwner != nullptr ? aOwner->OutlineCharset : 0) {}

// With code page 65001 each character of Title is expected to carry one UTF-8 byte. The low bytes
// are joined and decoded, so U+00C3 U+00A9 becomes the single character U+00E9. With another
// charset the title passes through unchanged.
std::unique_ptr<TZqPDFOutlineNode> TZqPDFOutlineNode::CreateStd(
    TZqPDFDevice* aOwner, std::u16string Title, std::u16string DestName, int32_t Mode, int32_t x,
    int32_t y, int32_t w, int32_t h, int32_t z) {
  if (aOwner != nullptr && aOwner->OutlineCharset == 65001) {
    std::string bytes;
    bytes.reserve(Title.size());
    for (char16_t c : Title) bytes += static_cast<char>(c & 0xFF);
    Title = Utf8Decode(bytes);
  }
  return std::make_unique<TZqPDFOutlineNode>(aOwner, std::move(Title), std::move(DestName), Mode,
                                             x, y, w, h, z);
}

// Counts this node and all its descendants but not its own siblings, as only child chains are
// pushed. A leaf gives 1.
int32_t TZqPDFOutlineNode::SubtreeCount() const {
  // Iterative: a long sibling chain or a deep tree uses no stack.
  int32_t n = 0;
  std::vector<const TZqPDFOutlineNode*> todo{this};
  while (!todo.empty()) {
    const TZqPDFOutlineNode* p = todo.back();
    todo.pop_back();
    ++n;
    for (const TZqPDFOutlineNode* c = p->FFirst; c != nullptr; c = c->FNext) todo.push_back(c);
  }
  return n;
}

// Builds the entries after the title. It needs a placed node and the final links, since the
// references are taken from the links as they stand now.
std::string TZqPDFOutlineNode::AsString() {
  TZqPDFDevice& dev = OwnerOf(*this);
  // The last child is found again from the sibling chain, so /Last agrees with the links whatever
  // FLast held before.
  FLast = FFirst;
  while (FLast != nullptr && FLast->FNext != nullptr) FLast = FLast->FNext;
  std::string dest;
  // A node without a page or a known name has no destination.
  if (FDestPage != nullptr || !FDestName.empty())
    dev.BuildDestination(FDestPage, FDestMode, FDestX, FDestY, FDestW, FDestH, FDestZoom,
                         UnicodeToCodePage(GetACP(), FDestName), false, dest);
  std::string s = dest + "\n/Parent ";
  // A nested node names its parent node. FParent, the outline root, is set on nested nodes too, so
  // it may be used only when ParentNode is null.
  if (ParentNode != nullptr)
    s += ParentNode->AsReferenceString();
  else if (FParent != nullptr)
    s += FParent->AsReferenceString();
  else
    throw EZqPDFError("Outline entry outside an outline");
  if (FNext != nullptr) s += " /Next " + FNext->AsReferenceString();
  if (FFirst != nullptr) s += " /First " + FFirst->AsReferenceString();
  if (FPrev != nullptr) s += " /Prev " + FPrev->AsReferenceString();
  if (FLast != nullptr) s += " /Last " + FLast->AsReferenceString();
  if (FFirst != nullptr) {
    // SubtreeCount includes the node itself, hence the 1. With three descendants n is 4, which
    // gives 3 for an open outline and -3 for a closed one.
    const int32_t n = SubtreeCount();
    s += " /Count " + std::to_string(dev.FOutlinesOpen ? n - 1 : 1 - n);
  }
  return s;
}

void TZqPDFOutlineNode::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  // Tabs are replaced in a copy, so FTitle keeps the text it was given.
  std::u16string title = FTitle;
  for (char16_t& c : title) {
    if (c == u'\t') c = u' ';
  }
  // Built before anything is written: AsString throws for a node outside the outline, and by then
  // no part of the object may be in the output.
  const std::string body = AsString();
  UpdateXRef();
  dev.RawWrite(ObjStart() + "\r\n");
  dev.RawWrite("/Title(" + EncryptClean(title, false, true, true) + ")\r\n");
  dev.RawWrite(body + "\r\n");
  dev.RawWrite(FNoStartEndCodes ? "endobj\r\n" : ">>\r\nendobj\r\n");
}

// ---- The outline root ----

TZqPDFOutline::~TZqPDFOutline() {
  // The tree owns its nodes through plain pointers, so they are freed here, with a list in place
  // of recursion. The links of a node must be read before it is deleted.
  std::vector<TZqPDFOutlineNode*> todo;
  for (TZqPDFOutlineNode* n = FFirst; n != nullptr; n = n->FNext) todo.push_back(n);
  while (!todo.empty()) {
    TZqPDFOutlineNode* n = todo.back();
    todo.pop_back();
    for (TZqPDFOutlineNode* c = n->FFirst; c != nullptr; c = c->FNext) todo.push_back(c);
    delete n;
  }
}

// Appends node at the end of the sibling chain that holds after, not directly behind it: with A, B
// and C in a chain, Add(A, D) puts D behind C. A null after means the end of the top level. The
// outline owns the node from here on.
void TZqPDFOutline::Add(TZqPDFOutlineNode* after, TZqPDFOutlineNode* node) {
  if (node == nullptr) return;
  // A set FParent is also what Placed tests to tell whether a node is in the tree.
  node->FParent = this;
  node->FNext = nullptr;
  if (after != nullptr) {
    TZqPDFOutlineNode* last = after;
    while (last->FNext != nullptr) last = last->FNext;
    last->FNext = node;
    node->FPrev = last;
    node->ParentNode = after->ParentNode;
    if (node->ParentNode != nullptr) node->ParentNode->FLast = node;
  } else {
    node->ParentNode = nullptr;
    if (FFirst == nullptr) {
      FFirst = node;
      node->FPrev = nullptr;
    } else {
      TZqPDFOutlineNode* last = FFirst;
      while (last->FNext != nullptr) last = last->FNext;
      last->FNext = node;
      node->FPrev = last;
    }
  }
  // Later calls of AddOutlineNode place their nodes relative to this one, so each way of placing a
  // node has to update it.
  FLastNode = node;
}

// Makes node the last child of parent, or a top-level entry when parent is null.
void TZqPDFOutline::AddChild(TZqPDFOutlineNode* parent, TZqPDFOutlineNode* node) {
  if (node == nullptr) return;
  if (parent == nullptr) {
    Add(nullptr, node);
  } else if (parent->FFirst != nullptr) {
    // Any existing child will do as the anchor: Add walks to the end of the chain and copies the
    // parent from it.
    Add(parent->FFirst, node);
  } else {
    node->FParent = this;
    node->ParentNode = parent;
    node->FPrev = nullptr;
    node->FNext = nullptr;
    parent->FFirst = node;
    parent->FLast = node;
    FLastNode = node;
  }
}

// An outline without entries gives an empty text, as there is no node to refer to.
std::string TZqPDFOutline::AsString() {
  if (FFirst == nullptr) return {};
  int32_t count = 0;
  // FLastNode is the node placed most recently and may be nested, so the last top-level entry is
  // taken from this walk.
  TZqPDFOutlineNode* last = FFirst;
  for (TZqPDFOutlineNode* n = FFirst; n != nullptr; n = n->FNext) {
    count += n->SubtreeCount();
    last = n;
  }
  std::string s;
  if (count > 0) s = "/Count " + std::to_string(count) + "\n";
  return s + "/First " + FFirst->AsReferenceString() + "\n/Last " + last->AsReferenceString();
}

void TZqPDFOutline::WriteIt() {
  // Depth first, each node before its children.
  std::vector<TZqPDFOutlineNode*> todo;
  std::vector<TZqPDFOutlineNode*> top;
  for (TZqPDFOutlineNode* n = FFirst; n != nullptr; n = n->FNext) top.push_back(n);
  // The list is used as a stack, so siblings go in reversed to come out in order. With A holding
  // A1 and A2, and B beside A, the nodes are written as A, A1, A2, B.
  todo.assign(top.rbegin(), top.rend());
  while (!todo.empty()) {
    TZqPDFOutlineNode* n = todo.back();
    todo.pop_back();
    n->WriteIt();
    std::vector<TZqPDFOutlineNode*> kids;
    for (TZqPDFOutlineNode* c = n->FFirst; c != nullptr; c = c->FNext) kids.push_back(c);
    todo.insert(todo.end(), kids.rbegin(), kids.rend());
  }
  // The root object itself comes after all its nodes.
  TZqCustomPDFType::WriteIt();
}

// ---- The information block ----

std::string TZqDeviceInfoBlock::GetStr(const std::string& instr) const {
  return IsUTF8 ? UTF8ToPDFUnicode(instr) : instr;
}

// Without IsUTF8 the stored bytes are read in the system's ANSI code page.
UnicodeString TZqDeviceInfoBlock::GetWStr(const std::string& instr) const {
  return IsUTF8 ? Utf8Decode(instr) : CodePageToUnicode(GetACP(), instr);
}

// Looks up a "name=value" line, ignoring case and blanks around the name; the first match wins.
// The value is returned untrimmed, so "Dept = Sales" gives " Sales". Found tells an empty value
// from a missing name.
std::string TZqDeviceInfoBlock::OtherInfo(std::string_view Name, bool* Found) const {
  for (const std::string& line : OtherInfoTexts) {
    // Only the first equals sign separates, so a value may contain more of them.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (SameText(std::string_view(Trimmed(std::string_view(line).substr(0, eq))), Name)) {
      if (Found != nullptr) *Found = true;
      return line.substr(eq + 1);
    }
  }
  if (Found != nullptr) *Found = false;
  return {};
}

// ---- The information dictionary ----

std::string TZqPDFInfo::AsString() {
  TZqPDFDevice& dev = OwnerOf(*this);
  // A reference, so the Written values set below stay in the device's block after this call and
  // match what the dictionary shows.
  TZqDeviceInfoBlock& info = dev.FInfo;
  const std::string start = ZqPDFLocalDate(dev.FStartDate);
  info.WrittenDate = info.Date.empty() ? start : info.Date;
  info.WrittenModDate = info.ModDate.empty() ? start : info.ModDate;
  info.Creator = kZqPDFProducer;
  // The Producer given in the block appears as /Creator, while /Producer carries kZqPDFProducer.
  info.WrittenCreator = info.Producer;
  info.WrittenProducer = kZqPDFProducer;
  info.WrittenTitle = info.Title;
  const auto text = [&](const char* key, const std::string& value) {
    return "/" + std::string(key) + "(" + EncryptClean(info.GetWStr(value), false, true) + ")";
  };
  // Dates are strings like any other: encrypted with the object.
  const auto date = [&](const char* key, const std::string& value) {
    // Encryption comes first, because the encrypted bytes can themselves include characters that
    // must be escaped in a PDF string.
    return "/" + std::string(key) + "(" + TZqGenericPSDevice::CleanString(EncryptStr(value)) +
           ")";
  };
  std::string s = text("Creator", info.WrittenCreator) + "\n" + text("Author", info.Author) +
                  "\n" + text("Title", info.Title) + "\n" + text("Subject", info.Subject) + "\n" +
                  text("Keywords", info.Keywords) + "\n" + date("CreationDate", info.WrittenDate) +
                  "\n" + date("ModDate", info.WrittenModDate) + "\n" +
                  text("Producer", info.WrittenProducer);
  for (const std::string& line : info.OtherInfoTexts) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trimmed(std::string_view(line).substr(0, eq));
    // Creator and producer are already written above and are skipped in any letter case; _Lang is
    // skipped only in exactly this spelling.
    if (key.empty() || SameText(std::string_view(key), std::string_view("creator")) ||
        SameText(std::string_view(key), std::string_view("producer")) || key == "_Lang")
      continue;
    // The ends are already trimmed, so this affects inner blanks and control bytes: "Due Date"
    // becomes "Due_Date".
    for (char& c : key) {
      if (static_cast<uint8_t>(c) <= 32) c = '_';
    }
    s += "\n/" + EscapeName(key) + "(" +
         EncryptClean(info.GetWStr(line.substr(eq + 1)), false, true) + ")";
  }
  return s;
}

// ---- Placing outline nodes ----

namespace {

// The most levels one call goes down.
constexpr int32_t kMaxOutlineLevelStep = 256;

// A node is in the tree once the root has placed it.
bool Placed(const TZqPDFOutlineNode* n) { return n != nullptr && n->FParent != nullptr; }

// The node climbed up once per step, stopping at the top level.
TZqPDFOutlineNode* Climb(TZqPDFOutlineNode* n, int64_t steps) {
  // Running out of levels is no error: the climb ends at a top-level node, and a null start gives
  // null.
  for (int64_t i = 0; i < steps && n != nullptr && n->ParentNode != nullptr; ++i)
    n = n->ParentNode;
  return n;
}

}  // namespace

// Numbering starts again at 1. The first list only refers to nodes, while the second one owns
// those that never entered the tree. Placed nodes stay with the outline.
void TZqPDFDevice::ResetOutlineNodes() {
  FPDFAllOutlineNodes.clear();
  FUnplacedOutlineNodes.clear();
}

// Places a node by levelmode and returns its number, counted from 1 in order of calls. A node kept
// out of the tree gets a number too.
int32_t TZqPDFDevice::AddOutlineNode(std::unique_ptr<TZqPDFOutlineNode> node, int32_t levelmode,
                                     int32_t level) {
  if (!node) throw EZqPDFError("Outline entry missing");
  if (!FCatalog) throw EZqPDFError("Device is not open!");
  TZqPDFOutline& outline = *FCatalog->FOutline;
  // Kept because node gives up its pointer when the outline takes over.
  TZqPDFOutlineNode* n = node.get();
  FPDFAllOutlineNodes.push_back(n);
  const auto count = static_cast<int32_t>(FPDFAllOutlineNodes.size());
  n->FCurrentID = count;
  n->FCharSet = OutlineCharset;
  n->Owner = this;
  n->FDestPage = CurrentPage != nullptr ? CurrentPage : LastPage;
  // A node numbered by the caller: one placed earlier, never the new one.
  const auto numbered = [&](int32_t nr) -> TZqPDFOutlineNode* {
    // The new node is already in the list under the number count, so count itself is refused; a
    // node must not become its own anchor.
    if (nr < 1 || nr >= count) return nullptr;
    TZqPDFOutlineNode* p = FPDFAllOutlineNodes[static_cast<size_t>(nr - 1)];
    return Placed(p) ? p : nullptr;
  };
  TZqPDFOutlineNode* last = outline.FLastNode;
  switch (levelmode) {
    case 2:
      if (last != nullptr && last->ParentNode != nullptr) {
        last = last->ParentNode;
        // Stored at once, since the step up has to last even if the node is not placed below.
        outline.FLastNode = last;
      }
      // Another level only moves the outline up (or, before any node,
      // leaves it as it is): the node stays out of the tree.
      if (level != 0) {
        // The numbered list still points at this node, so it must stay alive, though Placed keeps
        // it from serving as an anchor.
        FUnplacedOutlineNodes.push_back(std::move(node));
        return count;
      }
      outline.Add(last, node.release());
      break;
    case 3:
      if (level > 0) {
        // The entries in between lead where the node leads. A level past
        // any sensible depth is cut, so a damaged count cannot hang.
        const int32_t steps = std::min(level, kMaxOutlineLevelStep);
        // Each AddChild moves FLastNode to the entry just added, so the next one nests inside it.
        // A level of 3 adds two untitled entries and then the node. These entries get no number.
        for (int32_t i = 1; i < steps; ++i) {
          auto empty = std::make_unique<TZqPDFOutlineNode>(this, std::u16string(),
                                                           std::u16string(), n->FDestMode,
                                                           n->FDestX, n->FDestY, n->FDestW,
                                                           n->FDestH, n->FDestZoom);
          empty->FDestPage = n->FDestPage;
          outline.AddChild(outline.FLastNode, empty.release());
        }
        outline.AddChild(outline.FLastNode, node.release());
      } else {
        // Level 0 makes a sibling of the last node, and -2 a sibling of its grandparent. Widening
        // before the minus sign keeps the smallest int32_t from overflowing.
        outline.Add(Climb(last, -int64_t{level}), node.release());
      }
      break;
    case 4: outline.AddChild(last, node.release()); break;
    case 5:
      if (level == 0) {
        outline.Add(nullptr, node.release());
      } else if (TZqPDFOutlineNode* ref = numbered(level)) {
        outline.Add(ref, node.release());
      } else {
        // A negative level climbs as in mode 3. A positive number that names no placed node climbs
        // 0 steps, giving a sibling of the last node.
        outline.Add(Climb(last, level < 0 ? -int64_t{level} : 0), node.release());
      }
      break;
    case 6:
      if (level == 0) {
        outline.Add(nullptr, node.release());
      } else if (TZqPDFOutlineNode* ref = numbered(level)) {
        outline.AddChild(ref, node.release());
      } else {
        // Here negative levels do not climb: they and unknown numbers both put the node below the
        // last one.
        outline.AddChild(last, node.release());
      }
      outline.FLastNode = n;
      break;
    default: outline.Add(last, node.release()); break;
  }
  return count;
}
