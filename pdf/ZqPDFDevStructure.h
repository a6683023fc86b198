// The elements of the logical structure tree of tagged files: structure
// elements, the parent tree entries that map each page's marked content
// back to its elements, and the layout classes of paragraph styles. The
// tree root (TZqPDFStructTreeRoot, in ZqPDFDev.h) owns all of them; the
// device starts and ends elements while it replays the pages' tag records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/ZqPDFDev.h"

// A layout class: the attributes that the elements of one paragraph style
// share, written as an attribute object and named in the class map.
class TVESKLayoutElement : public TZqCustomPDFType {
public:
  TVESKLayoutElement(TZqPDFDevice* AOwner, int32_t AId, std::string AName);
  // "/O/Layout" and the attribute text.
  std::string AsString() override;

  int32_t Id = 0;
  std::string Name;
  std::string Values;  // attribute keys and values, e.g. "/SpaceBefore 6"
  std::string Role;    // standard type the class name stands for; may be empty
  bool Used = false;   // only used classes are written
};

// One element of the tree.
class TZqPDFStructElement : public TZqCustomPDFType {
public:
  TZqPDFStructElement(TZqPDFDevice* AOwner, TZqPDFStructTreeRoot* ARoot);
  ~TZqPDFStructElement() override;

  // The element's marked-content number on the page: its index in the
  // page's tag list, where it is appended when missing. The first page
  // becomes the element's page; numbers on other pages are written as
  // marked-content references.
  int32_t AddSeq(TZqPDFPage* APage);
  // A new child whose marked content is the next entry of the page's tag
  // list. Its parent is this element until the caller says otherwise.
  TZqPDFStructElement* AddChild(TZqPDFPage* APage);

  const std::string& StructType() const { return FS; }
  // A type outside the standard list marks the tree as using its own tags.
  void SetStructType(const std::string& Value);
  // Gives the element a layout class (its class name), which is then written.
  void SetStyle(TVESKLayoutElement* Value);

  // The children, then the element.
  void WriteIt() override;

  // A marked-content number and, when it lies on another page than FPg,
  // that page.
  struct TSeq {
    int32_t MCID = -1;
    TZqPDFPage* Page = nullptr;
  };

  TZqPDFStructTreeRoot* FRoot = nullptr;
  TZqCustomPDFType* FP = nullptr;  // the root or the parent element
  int32_t FNestingLevel = 0;       // 0 for the document element
  std::string FS;                  // structure type
  TVESKLayoutElement* FStyle = nullptr;
  std::string FC;  // class name
  std::string FID;
  std::u16string FLang, FT, FAlt, FActualText, FE;
  TZqPDFPage* FPg = nullptr;
  std::vector<std::unique_ptr<TZqPDFStructElement>> FKids;
  int32_t FMCID = -1;
  TZqCustomPDFType* FReference = nullptr;  // an object the element stands for; not owned
  std::vector<TSeq> FOtherPg;

private:
  std::string KidsText();
};

// The elements of one page in marked-content order: the value of the
// page's key in the parent tree. Written as a bare array.
class TZqPDFParentTreeArr : public TZqCustomPDFType {
public:
  TZqPDFParentTreeArr(TZqPDFDevice* AOwner, TZqCustomPDFType* ARef, int32_t ANum,
                      std::vector<TZqCustomPDFType*> AElements);
  std::string AsString() override;

  TZqCustomPDFType* FRef = nullptr;          // the page
  int32_t FNum = 0;                          // its key in the parent tree
  std::vector<TZqCustomPDFType*> FElements;  // not owned
};

// The parent tree: a number tree of the pages' entries.
class TZqPDFParentTreeArrParent : public TZqCustomPDFType {
public:
  TZqPDFParentTreeArrParent(TZqPDFDevice* AOwner, TZqPDFStructTreeRoot* ARoot);
  std::string AsString() override;

  TZqPDFStructTreeRoot* FRoot = nullptr;
};

// Whether a structure type is one of the 43 standard types (case counts).
bool IsStandardStructType(std::string_view Type);
