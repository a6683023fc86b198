/*
 * Turns rows of blank-separated word specifications into entries that say how a reader handles an
 * RTF control word, and finds them by name through a hash index. ZqInitRTFKeywords has AddRow
 * split the rows, AddUnsorted checks and stores each name, and one final Sort orders the entries
 * and builds the index that ZqFindRTFKeyword probes. A new entry cannot be found until a sort has
 * run, so ZqAddRTFKeyword sorts after its single addition. All of this shares gKeywords, which has
 * no lock: fill the list before readers start and free it after they have finished.
 */
#include "source/formats/rtf/ZqRTFKeywords.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace {

// The list, sorted by name in byte order, and an index by name.
struct TZqRTFKeywordList {
  // Each entry is a heap object of its own, so sorting or growing this vector moves only the
  // owning pointers. The raw pointers in Slots and those handed to callers stay valid until the
  // list is freed. Name decides both the position here and the slot in the index, so changing it
  // on a stored entry calls for another Sort.
  std::vector<std::unique_ptr<TZqRTFTagParams>> Entries;
  // An open-addressing index over the entries' own names (which stay where
  // they are): a power-of-two table at most half full, probed linearly.
  // Every control word of a file is looked up here.
  std::vector<const TZqRTFTagParams*> Slots;
  // The size of Slots minus one, so "hash & Mask" gives a slot number without a division. It has
  // no meaning while Slots is empty.
  size_t Mask = 0;

  // Mixes the bytes in the FNV-1a manner, xor first and multiply after, with the length worked
  // into the start value. The cast to uint8_t keeps bytes from 0x80 up from being sign-extended,
  // so the result does not depend on whether char is signed.
  static size_t Hash(std::string_view word) {
    uint64_t h = 0xcbf29ce484222325ull ^ word.size();
    for (const char c : word) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
    // The mask keeps only low bits, so the upper half is folded into them first. With 2048 slots,
    // just eleven bits of the result choose where probing starts.
    return static_cast<size_t>(h ^ (h >> 32));
  }
  // Rebuilds the table from nothing, because a larger size changes the mask and with it the slot
  // where a name belongs.
  void Index() {
    // With 100 entries the size goes 64, 128, 256, the first of these that is not below 200. The
    // free slots left over are what ends the probing loops here and in Find, and the minimum of 64
    // gives even an empty list a usable mask.
    size_t size = 64;
    while (size < Entries.size() * 2) size <<= 1;
    Slots.assign(size, nullptr);
    Mask = size - 1;
    for (const auto& e : Entries) {
      // Two names that both hash to slot 63 of 64 take 63 and then 0, since the mask wraps the
      // step around the end.
      size_t i = Hash(e->Name) & Mask;
      while (Slots[i] != nullptr) i = (i + 1) & Mask;
      Slots[i] = e.get();
    }
  }
  // Has to follow any batch of AddUnsorted calls, because nothing else calls Index. Find depends
  // on the index alone, not on the order of the entries.
  void Sort() {
    std::stable_sort(Entries.begin(), Entries.end(),
                     [](const auto& a, const auto& b) { return a->Name < b->Name; });
    Index();
  }
  // Walks the same path as Index did, so it meets either the entry or the first free slot, which
  // proves that the word is absent. The comparison is exact: "Par" does not find "par", so the
  // caller has to settle the case beforehand.
  const TZqRTFTagParams* Find(std::string_view word) const {
    // Entries may already be stored while no Sort has run yet; reading a slot then would be out of
    // bounds.
    if (Slots.empty()) return nullptr;
    for (size_t i = Hash(word) & Mask;; i = (i + 1) & Mask) {
      const TZqRTFTagParams* e = Slots[i];
      // One return serves both outcomes, as the null of a free slot is also the answer for an
      // unknown word.
      if (e == nullptr || e->Name == word) return e;
    }
  }
};

// Created by ZqInitRTFKeywords or by the first addition, whichever comes first, and null again
// after ZqFreeRTFKeywords. Counting and lookup treat null as an empty list.
std::unique_ptr<TZqRTFKeywordList> gKeywords;

// Adds an entry without re-sorting; the caller sorts.
TZqRTFTagParams* AddUnsorted(std::string_view Name, int32_t DefaultValue, bool UseDefaultValue,
                             int32_t ActionID, int32_t TagAction) {
  if (!gKeywords) gKeywords = std::make_unique<TZqRTFKeywordList>();
  const std::string name(Name);
  for (const char c : name) {
    // Only A to Z is refused. Digits, punctuation and control characters pass, which the table
    // needs for names such as "{", "~" and the line feed. The check runs before anything is
    // stored, so a refused name leaves the entries as they were.
    if (c >= 'A' && c <= 'Z') throw Exception("RTF tag " + name + " is not lowercase!");
  }
  // An empty name gives the loop nothing to refuse, yet once stored it would make a lookup of the
  // empty word succeed.
  if (name.empty()) throw Exception("RTF tag " + name + " is not lowercase!");
  // A duplicate could never be found: lookup stops at the first equal name.
  if (std::any_of(gKeywords->Entries.begin(), gKeywords->Entries.end(),
                  [&](const auto& e) { return e->Name == name; })) {
    // The scan goes over Entries and not the index, because names added since the last Sort are
    // not in the index yet.
    RaiseAssertion(("Keyword " + name + " already in list!").c_str(), "ZqIOReadRTF", 0);
  }
  auto entry = std::make_unique<TZqRTFTagParams>();
  entry->Name = name;
  entry->DefaultValue = DefaultValue;
  entry->UseDefaultValue = UseDefaultValue;
  entry->ActionID = ActionID;
  entry->TagAction = TagAction;
  gKeywords->Entries.push_back(std::move(entry));
  // The local pointer gave up ownership in the move and is null now, so the address is read back
  // from the vector.
  return gKeywords->Entries.back().get();
}

// The basic vocabulary, one row per action: names separated by blanks,
// "name:D" for a default used when no number follows, "name=D" for a
// value passed always.
struct TZqKeywordRow {
  // One of the TZqRTFTagAction values. It also selects the number space of ActionID: action 2 is a
  // skipped destination under 2 but "red" under 3.
  int32_t TagAction;
  // Shared by all names of the row. It has to agree with the case in the handler, such as 20, 52
  // and 77 in TZqRTFReader::ReadDestination.
  int32_t ActionID;
  // A name with neither mark gets the default 0, used when no number follows it.
  const char* Names;
};

// TZqRTFTagParams::Parameter applies the marks: "b:1" makes \b give 1 and \b0 give 0, while "qc=1"
// gives 1 even for \qc5. Values let words share one action, as "qc=1 ql=0 qr=2 qj=3" does. A name
// may stand in one row only, or filling the list raises the duplicate assertion. Section defaults
// reuse property numbers: 298 serves both "paperw" and "pgwsxn", and only the tag action tells
// them apart.
constexpr TZqKeywordRow kBasicKeywords[] = {
    // Characters: the action id is the character.
    {1, 9, "tab zqtab"},
    {1, 10, "line \n \r"},
    {1, 0x2018, "lquote"},
    {1, 0x2019, "rquote"},
    {1, 0x201C, "ldblquote"},
    {1, 0x201D, "rdblquote"},
    {1, 92, "\\"},
    {1, 123, "{"},
    {1, 125, "}"},
    {1, 160, "~ _ enspace emspace"},
    // Destinations.
    {2, 2, "printim rxe tc buptim creatim private1 revtim ftncn ftnsep ftnsepc"},
    // Destinations of other writers that hold no text for this reader:
    // skipped whole even where the writer left out the "\*" before them.
    {2, 2,
     "themedata colorschememapping datastore latentstyles lsdlockedexcept rsidtbl xmlnstbl "
     "mmathpr listpicture pgdsctbl wgrffmtfilter fchars lchars xmlopen xmlclose xmlattrname "
     "xmlattrvalue factoidname docvar defchp defpap passwordhash protusertbl revtbl oleclsid "
     "panose fontemb fontfile falt"},
    {2, 3, "pict"},
    {2, 4, "nonshppict"},
    {2, 5, "quorvex"},
    {2, 6, "shppict"},
    {2, 7, "picprop"},
    {2, 8, "blipuid"},
    {2, 9, "field=1 formfield=2"},
    {2, 11, "fldinst zqfldinst"},
    {2, 12, "zqfldparam"},
    {2, 13, "zqparname"},
    {2, 14, "zqtable"},
    {2, 15, "zqcellname"},
    {2, 16, "zqcellcom"},
    {2, 17, "fldrslt"},
    {2, 18, "fonttbl"},
    {2, 19, "colortbl"},
    {2, 20, "nesttableprops"},
    {2, 21,
     "title=0 subject=1 author=2 keywords=3 operator=4 doccomm=5 comment=5 manager=7 company=8 "
     "category=9 hlinkbase=10 staticval=1000"},
    {2, 22, "info=0 userprops=1"},
    {2, 23, "propname"},
    {2, 24, "zqbininfo"},
    {2, 25, "zqbinname"},
    {2, 26, "zqbindata"},
    {2, 27, "footnote"},
    {2, 30, "bkmkstart"},
    {2, 31, "bkmkend"},
    {2, 32, "header=0 headerf=3 headerl=2 headerr=1 zqheader"},
    {2, 33, "footer=0 footerf=3 footerl=2 footerr=1 zqfooter"},
    {2, 34, "zqelementname"},
    {2, 35, "stylesheet"},
    {2, 37, "listtable"},
    {2, 38, "list"},
    {2, 39, "listname"},
    {2, 40, "listlevel"},
    {2, 41, "listoverridetable"},
    {2, 42, "listoverride"},
    {2, 43, "leveltext"},
    {2, 44, "liststylename"},
    {2, 45, "levelnumbers"},
    {2, 46, "listtext"},
    {2, 47, "pn"},
    {2, 48, "pntxta"},
    {2, 49, "pntxtb"},
    {2, 50, "pntext"},
    {2, 52, "zqmergepar"},
    {2, 54, "zqbackbmp"},
    {2, 60, "shpinst"},
    {2, 61, "shprslt"},
    {2, 62, "shptxt"},
    {2, 63, "sn"},
    {2, 64, "sv"},
    {2, 65, "sp"},
    {2, 66, "do"},
    {2, 67, "zqfldfrm"},
    {2, 70, "generator"},
    {2, 71, "ffname"},
    {2, 72, "ffdeftext"},
    {2, 73, "ffformat"},
    {2, 74, "nonesttables"},
    {2, 75, "zqpicname"},
    {2, 76, "zqpicsource"},
    {2, 77, "zqmergevar"},
    {2, 78, "zqextradata"},
    {2, 79, "zqobjdata"},
    {2, 80, "zqparpic"},
    {2, 85, "lfolevel"},
    {2, 533, "pnseclvl"},
    // Properties.
    {3, 1, "bin"},
    {3, 2, "red"},
    {3, 3, "green"},
    {3, 4, "blue"},
    {3, 5, "plain"},
    {3, 6, "b:1"},
    {3, 7, "i:1"},
    {3, 8, "ul:1 ulnone=0"},
    {3, 9,
     "uld=2 uldash=3 uldashd=4 uldashdd=5 uldb=6 ulhwave=7 ulldash=8 ulth=9 ulthd=10 ulthdash=11 "
     "ulthdashd=12 ulthdashdd=13 ulthldash=14 ululdbwave=15 ulw=16 ulwave=17 ulcurly=18"},
    {3, 10, "ulc"},
    {3, 11, "f"},
    {3, 12, "fcharset"},
    {3, 595, "cpg"},
    {3, 13, "fs:100"},
    {3, 14, "cf"},
    {3, 15, "cb highlight"},
    {3, 16, "shad:1"},
    {3, 17, "zqprot:1 protect:1"},
    {3, 18, "v:1"},
    {3, 19, "nosupersub:1"},
    {3, 20, "super:1"},
    {3, 21, "sub:1"},
    {3, 22, "up:6"},
    {3, 23, "dn:6"},
    {3, 24, "strike:1"},
    {3, 25, "striked:1"},
    {3, 26, "pard=0"},
    {3, 27, "li lin"},
    {3, 28, "ri rin"},
    {3, 29, "fi fin"},
    {3, 30, "qc=1 ql=0 qr=2 qj=3"},
    {3, 31,
     "vertalt=0 vertalc=1 vertalb=2 vertalj=3 clvertalt=0 clvertalc=1 clvertalb=2 clvertalj=3"},
    {3, 32, "sb"},
    {3, 33, "sl"},
    {3, 34, "slmult"},
    {3, 35, "sa"},
    {3, 36, "keep=1"},
    {3, 37, "keepn=0 zqkeepn=1"},
    {3, 640, "dropcapli"},
    {3, 641, "dropcapt"},
    {3, 38, "zqparprot=2 zqmergestart=3 zqmergeend=4"},
    {3, 39, "tqr=1 tqc=2 tqdec=3"},
    {3, 40, "tldot=1 tlmdot=2 tlhyph=3 tlul=4 tlth=5 tleq=6 tlarrow=7"},
    {3, 41, "tbxcolor"},
    {3, 42, "tx"},
    {3, 43, "tb"},
    {3, 44, "endash=1 emdash=2 bullet=3"},
    {3, 45, "chftn"},
    {3, 46, "shading"},
    {3, 47, "cbpat"},
    {3, 48, "cfpat"},
    {3, 49,
     "bgbnil=0 bgbdiag=3 bgcross=4 bgdcross=5 bgdkbdiag=6 bgdkcross=7 bgdkdcross=8 bgdkfdiag=9 "
     "bgdkhor=10 bgdkvert=11 bgfdiag=12 bghoriz=13 bgvert=14"},
    {3, 50, "clshdng"},
    {3, 51, "clcbpat"},
    {3, 52, "clcfpat"},
    {3, 53,
     "clshdnil=0 clbgbdiag=3 clbgcross=4 clbgdcross=5 clbgdkbdiag=6 clbgdkcross=7 clbgdkdcross=8 "
     "clbgdkfdiag=9 clbgdkhor=10 clbgdkvert=11 clbgfdiag=12 clbghoriz=13 clbgvert=14"},
    {3, 54, "clshdngraw"},
    {3, 55, "clcbpatraw"},
    {3, 56, "clcfpatraw"},
    {3, 57,
     "clshdrawnil=0 rawclbgbdiag=3 rawclbgcross=4 rawclbgdcross=5 rawclbgdkbdiag=6 "
     "rawclbgdkcross=7 rawclbgdkdcross=8 rawclbgdkfdiag=9 rawclbgdkhor=10 rawclbgdkvert=11 "
     "rawclbgfdiag=12 rawclbghoriz=13 rawclbgvert=14"},
    {3, 58, "box"},
    {3, 59, "brdrl=0 brdrt=1 brdrr=2 brdrb=3 brdrbar=8"},
    {3, 60, "trbrdrl=0 trbrdrt=1 trbrdrr=2 trbrdrb=3 trbrdrv=4 trbrdrh=5"},
    {3, 61, "clbrdrl=0 clbrdrt=1 clbrdrr=2 clbrdrb=3 cldglu=6 cldgll=7"},
    {3, 62, "tsbrdrl=0 tsbrdrt=1 tsbrdrr=2 tsbrdrb=3 tsbrdrv=4 tsbrdrh=5 tsbrdrdgl=6 tsbrdrdgr=7"},
    {3, 63,
     "brdrs=0 brdrtbl=1 brdnil=1 brdrnone=1 brdrth=2 brdrsh=3 brdrdb=4 brdrdot=5 brdrdash=6 "
     "brdrhair=7 brdrinset=8 brdrdashsm=9 brdrdashd=10 brdrdashdd=11 brdroutset=12 brdrtriple=13 "
     "brdrtnthsg=14 brdrthtnsg=15 brdrtnthtnsg=16 brdrtnthmg=17 brdrthtnmg=18 brdrtnthtnmg=19 "
     "brdrtnthlg=20 brdrthtnlg=21 brdrtnthtnlg=22 brdrwavy=23 brdrwavydb=24 brdrdashdotstr=25 "
     "brdremboss=26 brdrengrave=27 brdrframe=28"},
    {3, 64, "brdrw"},
    {3, 65, "brdrcf"},
    {3, 66, "brsp"},
    {3, 67, "zqcellfrm"},
    {3, 69, "zqmaxpar"},
    {3, 70, "zqparnowwrap=1 nowwrap=1"},
    {3, 71, "zqformatted"},
    {3, 73, "zqparid"},
    {3, 74, "zqparhide=1"},
    {3, 75, "zqreadonly=1"},
    {3, 76, "zqparflg"},
    {3, 198, "tblstart"},
    {3, 199, "tblend"},
    {3, 200, "row"},
    {3, 201, "cell"},
    {3, 202, "intbl"},
    {3, 203, "nestrow"},
    {3, 204, "nestcell"},
    {3, 205, "itap"},
    {3, 206, "trowd"},
    {3, 207, "tcelld"},
    {3, 208, "irow"},
    {3, 209, "irowband"},
    {3, 210, "lastrow"},
    {3, 211, "trleft"},
    {3, 212, "cellx"},
    {3, 213, "clmgf"},
    {3, 214, "clmrg"},
    {3, 215, "clvmgf"},
    {3, 216, "clvmrg"},
    {3, 217, "trftswidth"},
    {3, 218, "trwwidth"},
    {3, 219, "trgaph"},
    {3, 220,
     "tbllkborder=4 tbllkshading=8 tbllkfont=16 tbllkcolor=32 tbllkbestfit=64 tbllkhdrrows=128 "
     "tbllklastrow=256 tbllkhdrcols=512 tbllklastcol=1024"},
    {3, 221, "trautofit"},
    {3, 222,
     "trhdr=1 trhidden=2048 trfooter=2 trkeep=4 trkeepfollow=8 taprtl=32 rtlrow=32 ltrrow=1000"},
    {3, 223, "trql=0 trqc=1 trqr=2"},
    {3, 224, "trrh"},
    {3, 225, "trpaddl"},
    {3, 226, "trpaddt"},
    {3, 227, "trpaddr"},
    {3, 228, "trpaddb"},
    {3, 229, "trpaddfl"},
    {3, 230, "trpaddft"},
    {3, 231, "trpaddfr"},
    {3, 232, "trpaddfb"},
    {3, 233, "trspdl"},
    {3, 234, "trspdt"},
    {3, 235, "trspdr"},
    {3, 236, "trspdb"},
    {3, 237, "trspdfl"},
    {3, 238, "trspdft"},
    {3, 239, "trspdfr"},
    {3, 240, "trspdfb"},
    {3, 241, "clpadl"},
    {3, 242, "clpadt"},
    {3, 243, "clpadr"},
    {3, 244, "clpadb"},
    {3, 245, "clpadfl"},
    {3, 246, "clpadft"},
    {3, 247, "clpadfr"},
    {3, 248, "clpadfb"},
    {3, 250, "clwwidth"},
    {3, 251, "clftswidth"},
    {3, 252, "emfblip=3 bmpblip=2 wbmpfile=2 pngblip=4 jpegblip=5 macpict=6"},
    {3, 253, "pmmetafile"},
    {3, 254, "wmetafile:1"},
    {3, 255, "picbmp"},
    {3, 256, "dibitmap"},
    {3, 257, "wbitmap"},
    {3, 258, "wbmbitspixel picbpp"},
    {3, 259, "wbmplanes:1"},
    {3, 260, "wbmwidthbytes"},
    {3, 261, "picw"},
    {3, 262, "pich"},
    {3, 263, "picwgoal zqobjw"},
    {3, 264, "pichgoal zqobjh"},
    {3, 265, "picscalex:100"},
    {3, 266, "picscaley:100"},
    {3, 267, "picscaled"},
    {3, 268, "defshp"},
    {3, 269, "piccropl"},
    {3, 270, "piccropr"},
    {3, 271, "piccropt"},
    {3, 272, "piccropb"},
    {3, 273, "bliptag zqobjtag"},
    {3, 274, "blipupi"},
    {3, 275, "ppar=1 ppag=2"},
    {3, 276, "relx"},
    {3, 277, "rely"},
    {3, 278, "picwrap"},
    {3, 279, "zqomode"},
    {3, 280, "zqoframe"},
    {3, 281, "zqfopen"},
    {3, 282, "zqfclose"},
    {3, 283, "zqiparam"},
    {3, 284, "shpleft"},
    {3, 285, "shptop"},
    {3, 286, "shpright"},
    {3, 287, "shpbottom"},
    {3, 288, "shpfhdr"},
    {3, 289, "shpbypage"},
    {3, 290, "shpbypara"},
    {3, 291, "shpwr"},
    {3, 292, "shpwrk"},
    {3, 293, "shpfblwtxt"},
    {3, 294, "shpbxpage shpbxpara:1 shpbxcolumn:2"},
    {3, 295, "pgnx"},
    {3, 296, "pgny"},
    {3, 297, "pgndec=1 pgnucrm=2 pgnlcrm=3 pgnucltr=4 pgnlcltr=5 pgnrestart=6"},
    {3, 298, "paperw:12240"},
    {3, 299, "paperh:15480"},
    {3, 300, "margl:1800"},
    {3, 301, "margr:1800"},
    {3, 302, "margt:1440"},
    {3, 303, "margb:1440"},
    {3, 304, "facingp=1"},
    {3, 305, "landscape=1"},
    {3, 306, "deftab:720"},
    {3, 307, "zqspecialhf"},
    {3, 308, "margh:254 headery:254"},
    {3, 309, "margf:254 footery:254"},
    {3, 310, "zqprheadfoot"},
    {3, 311, "titlepg=1"},
    {3, 312, "margmirror=1"},
    {3, 313, "pgbrdrhead:1 pgbrdrfoot:2 pgbrdrt:3 pgbrdrb:4 pgbrdrl:5 pgbrdrr:6"},
    {3, 314, "brdrart=0"},
    {3, 315, "pgnstart:1"},
    {3, 316, "pagebb"},
    {3, 317, "page column=10"},
    {3, 318, "par"},
    {3, 319, "sect=0 sectd=1"},
    {3, 320, "sbknone=3 sbkcol=4 sbkpage=0 sbkeven=1 sbkodd=2"},
    {3, 321, "rtlpar=1 ltrpar=0"},
    {3, 322, "zqshppos"},
    {3, 323, "sectionpg=1"},
    {3, 324, "zqresoutl=1"},
    {3, 325, "zqrelx"},
    {3, 326, "zqignpar"},
    {3, 327, "zqpage"},
    {3, 328, "zqframeparam"},
    {3, 329, "zqmodeparam"},
    {3, 330, "zqshpflg:1"},
    {3, 331, "posrelh:2"},
    {3, 332, "posrelv:2"},
    {3, 333, "shpbxignore:1"},
    {3, 334, "shpbyignore:1"},
    {3, 335, "widctlpar=1 nowidctlpar=2"},
    {3, 336, "shprotation"},
    {3, 337, "shp"},
    {3, 338, "zqrender"},
    {3, 500, "s"},
    {3, 501, "cs"},
    {3, 503, "ds"},
    {3, 504, "fn"},
    {3, 505, "additive"},
    {3, 506, "sbasedon"},
    {3, 507, "snext"},
    {3, 508, "shidden"},
    {3, 510, "autoupd"},
    {3, 512, "listid levelid"},
    {3, 513, "outlinelevel"},
    {3, 514, "listtemplateid"},
    {3, 515, "listsimple listhybrid=0"},
    {3, 516, "listrestarthdn"},
    {3, 517, "liststyleid"},
    {3, 518, "levelstartat"},
    {3, 519, "levelnfc levelnfcn"},
    {3, 520, "leveljc leveljcn"},
    {3, 521, "levelold"},
    {3, 522, "levelprev"},
    {3, 523, "levelprevspace"},
    {3, 524, "levelindent"},
    {3, 525, "levelspace"},
    {3, 526, "levelfollow"},
    {3, 527, "levellegal"},
    {3, 528, "levelnorestart"},
    {3, 529, "levelpicture"},
    {3, 530, "listoverridecount"},
    {3, 531, "ls"},
    {3, 532, "ilvl"},
    {3, 533, "pnlvl pnlvlbody=10"},
    {3, 534,
     "pnlvlblt=24 pndec=1 pnucltr=4 pnlcltr=5 pnucrm=2 pnlcrm=3 pnord=6 pnordt=8 pncard=7 "
     "pncnum=19"},
    {3, 535, "pnindent"},
    {3, 536, "pnf"},
    {3, 537, "pnfs"},
    {3, 538, "pnprev=2 pnhang=512"},
    {3, 539, "pnstart:1"},
    {3, 540, "pnlvlcont=2048"},
    {3, 541, "proptype"},
    {3, 542, "ansicpg:1252 mac=10000"},
    {3, 543, "uc:2"},
    {3, 544, "u"},
    {3, 545, "deff"},
    {3, 546, "ffmaxlen"},
    {3, 547, "fldedit"},
    {3, 548, "inspnt"},
    {3, 549, "inaut:1"},
    {3, 553, "zqrtf:1"},
    {3, 554, "zqfnnr"},
    {3, 557, "zqnr"},
    {3, 558, "zqsnr"},
    {3, 559, "tblleft"},
    {3, 560, "tblright"},
    {3, 568, "toc"},
    {3, 569, "expndtw"},
    {3, 570, "zqlevel"},
    {3, 571, "chdate=1 chdpl=2 chdpa=3 chtime=4 chpgn=5"},
    {3, 572, "-"},
    {3, 573, "zqoutlinebreak=1"},
    {3, 574, "caps:1"},
    {3, 575, "zqparsel"},
    {3, 578, "zqhzlino"},
    {3, 579, "zqhzlinc"},
    {3, 580, "zqhzlinw"},
    {3, 581, "zqhzline"},
    {3, 582, "zqhzlinetw"},
    {3, 583, "lower:1"},
    {3, 584, "scaps:1"},
    {3, 585, "sdefault:1"},
    {3, 586, "contextualspace:1"},
    {3, 596, "listoverridestartat:1"},
    // Section defaults.
    {4, 298, "pgwsxn:12240"},
    {4, 299, "pghsxn:15480"},
    {4, 300, "marglsxn:1800"},
    {4, 301, "margrsxn:1800"},
    {4, 302, "margtsxn:1440"},
    {4, 303, "margbsxn:1440"},
    {4, 305, "lndscpsxn=1"},
    {4, 312, "margmirsxn=1"},
};

// Registers one row. Names are split at blanks only, so the one-letter
// names line feed and carriage return stay names of their own.
void AddRow(const TZqKeywordRow& row) {
  const std::string_view names(row.Names);
  size_t i = 0;
  while (i < names.size()) {
    // Skipping blanks one at a time means that doubled, leading or trailing blanks never produce
    // an empty name, which AddUnsorted would refuse.
    if (names[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = names.find(' ', i);
    // The last name of a row has no blank after it and runs to the end of the string.
    if (end == std::string_view::npos) end = names.size();
    std::string_view item = names.substr(i, end - i);
    i = end;
    int32_t value = 0;
    bool always = false;
    // The separators ":" and "=" only count after the first character, so
    // that one-character names stay whole.
    const size_t sep = item.size() > 1 ? item.find_first_of(":=", 1) : std::string_view::npos;
    if (sep != std::string_view::npos) {
      always = item[sep] == '=';
      // For "headerf=3" the separator is at 7, so always is true, the value is 3 and the name
      // becomes "headerf". The number is read before item is cut down to the name. std::stoi
      // throws when no number follows the separator, so a mark in the table needs its digits.
      value = std::stoi(std::string(item.substr(sep + 1)));
      item = item.substr(0, sep);
    }
    // The action number goes before the tag action here, the reverse of the row's field order.
    // Both are int32_t, so a swap would compile without complaint.
    AddUnsorted(item, value, always, row.ActionID, row.TagAction);
  }
}

}  // namespace

// Sorts and reindexes the whole list for one word, which is why the basic vocabulary goes through
// AddUnsorted instead. If the name is refused with an exception, Sort is not reached and the
// existing index stays usable. The returned entry belongs to the list.
TZqRTFTagParams* ZqAddRTFKeyword(std::string_view Name, int32_t DefaultValue, bool UseDefaultValue,
                                 int32_t ActionID, int32_t TagAction) {
  TZqRTFTagParams* entry = AddUnsorted(Name, DefaultValue, UseDefaultValue, ActionID, TagAction);
  gKeywords->Sort();
  return entry;
}

void ZqInitRTFKeywords() {
  // A second call changes nothing; adding the rows again would raise the duplicate assertion. A
  // list begun by ZqAddRTFKeyword also counts as existing, so this call has to come before the
  // first such addition for the basic vocabulary to be loaded.
  if (gKeywords) return;
  gKeywords = std::make_unique<TZqRTFKeywordList>();
  for (const TZqKeywordRow& row : kBasicKeywords) AddRow(row);
  // Until this line the index is empty and lookups answer null, even for rows already added.
  gKeywords->Sort();
}

// Pointers obtained from ZqFindRTFKeyword or ZqAddRTFKeyword dangle after this. A later
// ZqInitRTFKeywords builds the basic vocabulary afresh, without the words that were added singly.
void ZqFreeRTFKeywords() { gKeywords.reset(); }

int32_t ZqRTFKeywordCount() {
  return gKeywords ? static_cast<int32_t>(gKeywords->Entries.size()) : 0;
}

// Null means either an unknown word or that no list exists; the caller cannot tell the two apart.
// An addition must not overlap with lookups, since it reorders Entries and refills Slots in place.
const TZqRTFTagParams* ZqFindRTFKeyword(std::string_view Word) {
  return gKeywords ? gKeywords->Find(Word) : nullptr;
}
