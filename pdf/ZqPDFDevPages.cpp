// The page tree, the page objects, links and widgets, and reading the page
// tree of an input file.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "pdf/ZqPDFDev.h"
#include "platform/rtl/strutils.h"

namespace {

// Holds a document's pages, links and form widgets, writes them as PDF objects, and reads the page
// tree of an input file. Annotation text is built when a link or widget is added, but a link's
// named target is looked up only when AsString runs. TZqPDFPages::WriteIt writes a node before its
// pages, and a page sends out pending streams and resources before its own object. SetAsString
// walks an input tree through ReadKids, which imports pages or adds references to them, depending
// on the device's input mode. The written flags and FIncUpd decide what goes out in an incremental
// update.
constexpr const char* kCRLF = "\r\n";

bool StartsNoCase(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

// A whole number at i (after blanks); false when there is none.
bool ReadInt(const std::string& s, size_t& i, int64_t& value) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\r' || s[i] == '\n' || s[i] == '\t')) ++i;
  size_t j = i;
  if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
  // At most 18 digits are taken, which fit an int64_t, so stoll cannot overflow. A sign without
  // digits counts as no number and leaves value unchanged.
  const size_t digits = j;
  while (j < s.size() && s[j] >= '0' && s[j] <= '9' && j - digits < 18) ++j;
  if (j == digits) return false;
  value = std::stoll(s.substr(i, j - i));
  i = j;
  return true;
}

// A number (whole or with decimals) at i; false when there is none.
bool ReadNumber(const std::string& s, size_t& i, double& value) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\r' || s[i] == '\n' || s[i] == '\t')) ++i;
  size_t j = i;
  if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
  const size_t start = j;
  while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.') && j - start < 24) ++j;
  if (j == start) return false;
  // from_chars reads "." whatever the locale; it takes no "+".
  const char* first = s.data() + i + (s[i] == '+' ? 1 : 0);
  double v = 0;
  const std::from_chars_result r = std::from_chars(first, s.data() + j, v);
  if (r.ec != std::errc()) return false;
  value = v;
  i = j;
  return true;
}

// The dictionary of an input object: 1000 bytes at the offset or more,
// cut after the ">>" that closes the first dictionary.
std::string ReadInputObject(TStream& Stream, int64_t Pos) {
  return TZqPDFDevice::ReadInputDictionary(Stream, Pos, 1000);
}

}  // namespace

// ---- Pages ----

TZqPDFPage::TZqPDFPage(TZqPDFDevice* AOwner) : TZqCustomPDFType(AOwner) {}

// The page owns its content streams and its thumbnail; the annotations it lists belong to the
// device's FAllAnnots.
TZqPDFPage::~TZqPDFPage() {
  for (TZqPDFStream* s : FContents) delete s;
  delete Thumb;
}

// Content streams and resources are PDF objects of their own and cannot stand inside another one,
// so this has to finish before WriteIt opens the page object. Resources are shared through the
// device: the flags skip those that an earlier page has already written.
void TZqPDFPage::WritePageContents() {
  TZqPDFDevice& dev = OwnerOf(*this);
  for (TZqPDFStream* s : FContents) {
    if (!s->FWasWritten) s->WriteEnd();
  }
  if (dev.Resource) {
    auto pending = [](TZqPDFStream* s) { return s != nullptr && !s->FWasWritten && !s->FIgnored; };
    for (auto& x : dev.Resource->FXObject) {
      if (pending(x.second.get())) x.second->WriteEnd();
    }
    for (auto& c : dev.Resource->FColorSpace) {
      if (pending(c.second.get())) c.second->WriteEnd();
    }
    for (auto& p : dev.Resource->FPattern) {
      if (pending(p.second.get())) p.second->WriteEnd();
    }
    // Patterns may have registered XObjects of their own.
    for (auto& x : dev.Resource->FXObject) {
      if (pending(x.second.get())) x.second->WriteEnd();
    }
  }
  FContentsWritten = true;
}

void TZqPDFPage::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  if (FParentPages == nullptr) throw EZqPDFError("Page has no parent!");
  if (!FWasWritten && !FContentsWritten) WritePageContents();
  if (FWasWritten) return;
  UpdateXRef();
  std::string s = ObjStart() + kCRLF;
  s += "/Type/Page\r\n";
  if (!FExtra.empty()) s += FExtra + kCRLF;
  s += "/Parent " + FParentPages->AsReferenceString() + kCRLF;
  if (Thumb != nullptr) s += "/Thumb " + Thumb->AsReferenceString() + kCRLF;
  if (Rotate != 0) s += "/Rotate " + std::to_string(Rotate) + kCRLF;
  if (dev.Resource) s += "/Resources " + dev.Resource->AsReferenceString() + kCRLF;
  // RawWriteMediabox writes straight to the output, so the text gathered so far must go out first,
  // and s starts again empty.
  dev.RawWrite(std::string_view(s));
  dev.RawWriteMediabox(CurrentPageSize72cx, CurrentPageSize72cy);
  s.clear();
  if (FStructParents >= 0) s += "/StructParents " + std::to_string(FStructParents) + kCRLF;
  if (Annots) {
    s += "/Annots [";
    for (TZqCustomPDFType* a : Annots->FList) {
      // An annotation meant for a later update is left out here. The page lists it when it is
      // written again in that update, once FIncUpd has reached its number.
      if (a->FWriteInUpdateNr > dev.FIncUpd) continue;
      s += a->AsReferenceString() + " ";
    }
    s += "]\n";
  }
  if (FContents.size() == 1) {
    s += "/Contents " + FContents[0]->AsReferenceString() + kCRLF;
  } else if (FContents.size() > 1) {
    s += "/Contents [ ";
    for (size_t i = 0; i < FContents.size(); ++i) {
      s += FContents[i]->AsReferenceString() + " ";
      if ((i + 1) % 8 == 0) s += "\n";
    }
    s += "]\r\n";
  }
  // TZqPDFDocMDP::WriteIt writes a page with signature fields again, and /Contents then needs the
  // references of these streams, so they are kept. For other pages the streams are freed here,
  // which means FHasSigFields has to be set before the first write.
  if (!FHasSigFields) {
    for (TZqPDFStream* c : FContents) delete c;
    FContents.clear();
  }
  s += ">>\r\nendobj\r\n";
  dev.RawWrite(std::string_view(s));
}

// Turns a rectangle measured from the top of the page into PDF order, which measures from the
// bottom: left, lower edge, right, upper edge. On a current page 792 high, Left 10, Top 20, Right
// 110, Bottom 40 gives "10 752 110 772".
std::string TZqPDFPage::RectText(const TZqRect& R) const {
  const double h = OwnerOf(*this).CurrentPageSize72.cY;
  const auto turn = [h](int32_t v) {
    return std::to_string(static_cast<int64_t>(std::nearbyint(h - v)));
  };
  return std::to_string(R.Left) + " " + turn(R.Bottom) + " " + std::to_string(R.Right) + " " +
         turn(R.Top);
}

void TZqPDFPage::AddIndexLink(const TZqRect& R, const std::u16string& Dest,
                              const std::u16string& CustomAction) {
  TZqPDFDevice& dev = OwnerOf(*this);
  // With a PDF/A mode set, links that launch files are dropped without an error, and no annotation
  // is made even if CustomAction is given.
  if (dev.FPDFAMode != zqdfaOff &&
      (StartsNoCase(Dest, u"Launch://") || StartsNoCase(Dest, u"file://") ||
       StartsNoCase(Dest, u"LaunchN://")))
    return;
  auto link = std::make_unique<TZqPDFLink>(&dev);
  // Called for its effect, not its result: PDF encryption keys a string by the number of its
  // object, so the link needs its number before EncryptClean is used on it.
  link->AsReferenceNr();
  TZqPDFLink& l = *link;
  // The file entry of a path: Unicode with both keys when it needs it.
  const auto fileEntry = [&l](std::u16string_view path) {
    const bool wide = std::any_of(path.begin(), path.end(), [](char16_t c) { return c > 127; });
    if (wide) {
      const std::string t = l.EncryptClean(path, false, true, true);
      return "/F << /Type/Filespec/F (" + t + ") /UF (" + t + ") >>";
    }
    return "/F (" + l.EncryptClean(path, true, true) + ")";
  };
  std::string v = "/Type/Annot/Subtype/Link\n/F 4/Rect [" + RectText(R) + "]\n/Border [0 0 0]\n";
  // CustomAction wins over Dest and goes in as it stands, without EncryptClean, so the caller has
  // to supply valid PDF syntax.
  if (!CustomAction.empty()) {
    v += "/A << " + UnicodeToCodePage(GetACP(), CustomAction) + " >>";
  } else if (StartsNoCase(Dest, u"http://") || StartsNoCase(Dest, u"https://") ||
             StartsNoCase(Dest, u"mailto:")) {
    v += "/A << /Type/Action/S/URI/URI (" + l.EncryptClean(Dest, false, true) + ") >>";
  } else if (StartsNoCase(Dest, u"Launch://")) {
    v += "/A << /Type/Action/S/Launch " + fileEntry(std::u16string_view(Dest).substr(9)) + " >>";
  } else if (StartsNoCase(Dest, u"file://")) {
    v += "/A << /Type/Action/S/Launch " + fileEntry(std::u16string_view(Dest).substr(7)) + " >>";
  } else if (StartsNoCase(Dest, u"LaunchN://")) {
    v += "/A << /Type/Action/S/Launch " + fileEntry(std::u16string_view(Dest).substr(10)) +
         "/NewWindow true>>";
  } else if (StartsNoCase(Dest, u"GoToR://")) {
    const std::u16string rest = Dest.substr(8);
    const size_t hash = rest.find(u'#');
    // Without a "#", hash is npos and substr takes the whole rest as the file name.
    const std::u16string file = rest.substr(0, hash);
    v += "/A << /Type/Action/S/GoToR " + fileEntry(file);
    if (hash == std::u16string::npos) {
      v += " >>";
    } else {
      const std::u16string target = rest.substr(hash + 1);
      // One to nine digits count as a page, anything else as a named destination: "a.pdf#3" gives
      // /D [3/XYZ 0 0 null], while "a.pdf#intro" passes "intro" on as a string.
      const bool number = !target.empty() && target.size() < 10 &&
                          std::all_of(target.begin(), target.end(),
                                      [](char16_t c) { return c >= u'0' && c <= u'9'; });
      if (number)
        v += " /D [" + UnicodeToCodePage(GetACP(), target) + "/XYZ 0 0 null] >>";
      else
        v += " /D (" + l.EncryptClean(target, false, true) + ") >>";
    }
  } else {
    // Any other text is the name of a destination or bookmark. It is only stored here, so that
    // AsString can find targets that are added after the link.
    l.FDestName = Dest;
  }
  l.FValueStr = std::move(v);
  if (!Annots) {
    Annots = std::make_unique<TZqPDFArray>(&dev);
    // The array only refers to the links. FAllAnnots takes ownership below, so freeing them here
    // as well would delete them twice.
    Annots->DontFreeElements = true;
  }
  Annots->Append(link.get());
  dev.FAllAnnots.push_back(std::move(link));
}

// Adds a form field's widget, with FieldText appended unchanged to the annotation entries. The
// returned pointer is not owned by the caller, since FAllAnnots holds the widget. /P names the
// device's current page and falls back to this page when there is none.
TZqPDFLink* TZqPDFPage::AddWidget(const TZqRect& R, const std::string& FieldText) {
  TZqPDFDevice& dev = OwnerOf(*this);
  auto link = std::make_unique<TZqPDFLink>(&dev);
  link->FValueStr = "/Type /Annot\r\n/Subtype /Widget\r\n/Rect [" + RectText(R) + "]\r\n/P " +
                    (dev.CurrentPage != nullptr ? dev.CurrentPage : this)->AsReferenceString() +
                    "\r\n/F 4\r\n" + FieldText;
  if (!Annots) {
    Annots = std::make_unique<TZqPDFArray>(&dev);
    Annots->DontFreeElements = true;
  }
  Annots->Append(link.get());
  link->AsReferenceNr();
  ++dev.FieldNo;
  TZqPDFLink* result = link.get();
  dev.FAllAnnots.push_back(std::move(link));
  return result;
}

// ---- Links ----

TZqPDFLink::TZqPDFLink(TZqPDFDevice* AOwner) : TZqCustomPDFType(AOwner) {
  if (AOwner != nullptr) FAnnotID = ++AOwner->FAnnotID;
}

// Resolves the stored name at writing time: first among the catalog's named destinations, then
// among the bookmarks by upper-case name. If neither knows it, the link is written without a
// destination, and FLinkErrorReported keeps a repeated call from reporting the same error again.
std::string TZqPDFLink::AsString() {
  TZqPDFDevice& dev = OwnerOf(*this);
  std::string dest;
  if (!FDestName.empty()) {
    const std::string name = UnicodeToCodePage(GetACP(), FDestName);
    if (dev.FCatalog && dev.FCatalog->FPDFNamedDest->Find(name) >= 0) {
      dest = "/Dest (" + EncryptClean(FDestName, false, true) + ")";
    } else if (dev.FindBookmark(UpperCase(std::string_view(name))) != nullptr) {
      dev.BuildDestination(nullptr, 0, 0, 0, 0, 0, 0, name, false, dest);
    } else if (!FLinkErrorReported) {
      FLinkErrorReported = true;
      dev.Error(1, name);
    }
  }
  std::string s = FValueStr + dest;
  if (FPopup != nullptr) s += "/Popup " + FPopup->AsReferenceString() + "\n";
  return s;
}

void TZqPDFLink::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  // Zero means no particular update; any other number holds the link back until exactly that
  // update is being written.
  if (FWriteInUpdateNr != 0 && FWriteInUpdateNr != dev.FIncUpd) return;
  if (FWasWritten) return;
  // A signature field shows the signature of the update it is written in.
  if (FAnnotMode == 1 && dev.FCatalog) {
    // DocMDP returns null outside a signature update, and the field then gets no /V entry.
    if (TZqPDFDocMDP* sig = dev.FCatalog->DocMDP()) FValueStr += "/V " + sig->AsReferenceString();
  }
  if (FFieldResoure != nullptr && !FFieldResoure->FWasWritten) FFieldResoure->WriteIt();
  TZqCustomPDFType::WriteIt();
}

// ---- The page tree ----

TZqPDFPages::TZqPDFPages(TZqPDFDevice* AOwner) : TZqCustomPDFType(AOwner) {}

TZqPDFPages::~TZqPDFPages() {
  // Kid nodes made by WriteIt list the same page pointers as the root, so only the node without a
  // parent deletes them.
  if (parentpages == nullptr) {
    for (TZqPDFPage* p : FList) delete p;
  }
}

void TZqPDFPages::AddPage(TZqPDFPage* Page) {
  FList.push_back(Page);
  Page->FParentPages = this;
}

// The pages under a list of kids: an input's whole page tree standing as
// one kid counts its pages.
size_t TZqPDFPages::LeafCount(const std::vector<TZqPDFPage*>& Pages) const {
  const TZqPDFDevice& dev = OwnerOf(*this);
  size_t n = 0;
  for (const TZqPDFPage* p : Pages) {
    // This entry stands for the input's own root node. /Count has to give pages, not kids, so an
    // input tree of 12 pages beside 2 new pages makes 14; the tree counts as at least 1.
    const bool tree = dev.FInputFileMode == 4 && dev.inputpagesnum != 0 && p->FIsReference &&
                      p->FObjNumber == static_cast<uint32_t>(dev.inputpagesnum);
    n += tree ? static_cast<size_t>(std::max(dev.FInputTreePages, 1)) : 1;
  }
  return n;
}

void TZqPDFPages::WriteNode(const std::vector<TZqPDFPage*>& Pages) {
  TZqPDFDevice& dev = OwnerOf(*this);
  UpdateXRef();
  dev.RawWriteLN(ObjStart());
  dev.RawWriteLN("/Type/Pages");
  dev.RawWriteLN("/Count " + std::to_string(LeafCount(Pages)));
  WriteListReferences("Kids",
                      std::vector<TZqCustomPDFType*>(Pages.begin(), Pages.end()));
  if (parentpages != nullptr) dev.RawWriteLN("/Parent " + parentpages->AsReferenceString());
  dev.RawWrite(">>\r\nendobj\r\n");
  int32_t no = 0;
  // The pages follow only after the node's endobj, because PDF objects cannot nest.
  for (TZqPDFPage* p : Pages) {
    p->PageNo = ++no;
    p->WriteIt();
  }
}

// Up to 110 pages stay in a single node. Longer lists are split into kids of 100, but a rest of up
// to 5 pages joins the last kid: 205 pages give kids of 100 and 105, while 206 give 100, 100 and
// 6. Kids have parentpages set, so their own WriteIt goes straight to WriteNode.
void TZqPDFPages::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  const int32_t n = Count();
  if (n <= 110 || parentpages != nullptr) {
    WriteNode(FList);
    return;
  }
  FPageKidPages.clear();
  TZqPDFPages* kid = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    if (i % 100 == 0 && i < n - 5) {
      FPageKidPages.push_back(std::make_unique<TZqPDFPages>(&dev));
      kid = FPageKidPages.back().get();
      kid->parentpages = this;
      kid->FWritePageList = &kid->FList;
    }
    kid->FList.push_back(FList[static_cast<size_t>(i)]);
    // The page's /Parent is taken from this field, so it must name the kid before the page is
    // written. The kids stay in FPageKidPages afterwards because pages written again still refer
    // to them.
    FList[static_cast<size_t>(i)]->FParentPages = kid;
  }
  UpdateXRef();
  dev.RawWriteLN(ObjStart());
  dev.RawWriteLN("/Type/Pages");
  std::vector<TZqCustomPDFType*> kids;
  for (auto& k : FPageKidPages) kids.push_back(k.get());
  WriteListReferences("Kids", kids);
  dev.RawWriteLN("/Count " + std::to_string(LeafCount(FList)));
  dev.RawWrite(">>\r\nendobj\r\n");
  for (auto& k : FPageKidPages) k->WriteIt();
}

// Starts the walk with Letter size, 612 by 792 points, for trees that give no MediaBox. The root
// is marked as visited beforehand, so a kid that points back to it is reported as a repeat.
void TZqPDFPages::SetAsString(const std::string& Value, TStream& Stream) {
  TZqPDFDevice& dev = OwnerOf(*this);
  if (dev.FAbortTask) return;
  dev.FReadPageWidth = 612;
  dev.FReadPageHeight = 792;
  std::vector<bool> visited(dev.FInputXRef.size(), false);
  if (dev.FInputPagesObj < visited.size()) visited[dev.FInputPagesObj] = true;
  ReadKids(Value, Stream, 0, visited);
}

void TZqPDFPages::ReadKids(const std::string& Value, TStream& Stream, int32_t Depth,
                           std::vector<bool>& Visited) {
  TZqPDFDevice& dev = OwnerOf(*this);
  if (Depth > TZqPDFDevice::kMaxInputTreeDepth)
    throw EZqPDFError("Problem in input PDF file: the page tree is too deep");
  size_t box = Value.find("/MediaBox");
  if (box != std::string::npos && (box = Value.find('[', box)) != std::string::npos) {
    size_t i = box + 1;
    double v[4];
    bool ok = true;
    for (double& d : v) ok = ok && ReadNumber(Value, i, d);
    // The size changes only if all four numbers could be read; otherwise the one inherited from
    // the parent node stays.
    if (ok) {
      dev.FReadPageWidth = static_cast<float>(v[2]);
      dev.FReadPageHeight = static_cast<float>(v[3]);
    }
  }
  // Pages without a box of their own take the one of their node.
  const float nodeWidth = dev.FReadPageWidth, nodeHeight = dev.FReadPageHeight;
  size_t kids = Value.find("/Kids");
  if (kids == std::string::npos || (kids = Value.find('[', kids)) == std::string::npos) return;
  size_t i = kids + 1;
  for (;;) {
    if (dev.FAbortTask || dev.FAllAborted) return;
    int64_t n = 0, gen = 0;
    // Each kid has the form "12 0 R". The first text that does not fit, normally the closing
    // bracket, ends the list.
    if (!ReadInt(Value, i, n) || !ReadInt(Value, i, gen)) break;
    while (i < Value.size() && Value[i] == ' ') ++i;
    if (i >= Value.size() || Value[i] != 'R') break;
    ++i;
    // Object numbers come only from the cross-reference table, and each
    // node or page is read once: a cycle is a damaged file.
    if (n <= 0 || static_cast<size_t>(n) >= dev.FInputXRef.size() ||
        dev.FInputXRef[static_cast<size_t>(n)] <= 0)
      throw EZqPDFError("Problem in input PDF file: object " + std::to_string(n) +
                        " is not in the cross-reference table");
    if (Visited[static_cast<size_t>(n)])
      throw EZqPDFError("Problem in input PDF file: the page tree refers to object " +
                        std::to_string(n) + " twice");
    Visited[static_cast<size_t>(n)] = true;
    const std::string text = ReadInputObject(Stream, dev.FInputXRef[static_cast<size_t>(n)]);
    // An earlier sibling may have left its own size here, so every kid starts again from the size
    // of its parent node.
    dev.FReadPageWidth = nodeWidth;
    dev.FReadPageHeight = nodeHeight;
    // A kid whose text contains "/Pages" is taken as another node and read recursively; all others
    // are handled as pages.
    if (text.find("/Pages") != std::string::npos) {
      ReadKids(text, Stream, Depth + 1, Visited);
      continue;
    }
    // In these modes the page is brought in as a form named by its running number, the first being
    // "inpage1".
    if (dev.ReadPDFMode > 0 || dev.FInputFileMode == 2 || dev.FInputFileMode == 3) {
      ++dev.FInputFilePageCount;
      dev.AddXFORMFromInputFile("inpage" + std::to_string(dev.FInputFilePageCount), Stream,
                                static_cast<int32_t>(n), 0);
      // Width and height are packed into one number, width times 10000 plus height, so 612 by 792
      // becomes 6120792. This can be undone only while the height is below 10000.
      if (dev.FInputPageSizes != nullptr)
        dev.FInputPageSizes->push_back(
            static_cast<int64_t>(std::nearbyint(dev.FReadPageWidth)) * 10000 +
            static_cast<int64_t>(std::nearbyint(dev.FReadPageHeight)));
      if (dev.FAbortTask || dev.FAllAborted) return;
    } else if (dev.FInputFileMode == 1) {
      ++dev.FInputFilePageCount;
      // The page already exists in the input, so the new object only carries its number for /Kids.
      // The written flags make WriteIt return without output, and AddPage takes over ownership.
      auto page = std::make_unique<TZqPDFPage>(&dev);
      page->cy72 = std::nearbyint(dev.CurrentPageSize72.cY);
      page->FObjNumber = static_cast<uint32_t>(n);
      page->FIsReference = true;
      page->FWasWritten = true;
      page->FContentsWritten = true;
      AddPage(page.release());
    } else if (dev.FInputFileMode == 4) {
      ++dev.FInputTreePages;
      if (dev.inputpagesnum == 0 || !dev.FPagesToAppend.empty()) continue;
      auto page = std::make_unique<TZqPDFPage>(&dev);
      page->FObjNumber = static_cast<uint32_t>(dev.inputpagesnum);
      page->FIsReference = true;
      page->FWasWritten = true;
      page->FContentsWritten = true;
      dev.FPagesToAppend.push_back(std::move(page));
    }
  }
}
