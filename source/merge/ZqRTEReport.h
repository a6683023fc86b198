// Report templates: bands and band variables (ZqRTEReportBands.h), how
// band marks look and where the band paragraphs of a template are, the
// field lists an application offers for insertion, and the report merge
// that holds them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "platform/graphics/colors.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/merge/ZqRTEReportBands.h"

class TMenu;
class TParagraph;
class TZqCustomEvalEngine;
class TZqRTFDataCollection;

// How band marks look in the template editor.
class TZqBandProps : public TPersistent {
public:
  TZqBandProps();
  ~TZqBandProps() override;
  TZqBandProps(const TZqBandProps&) = delete;
  TZqBandProps& operator=(const TZqBandProps&) = delete;

  // Declared default clWindow; a new object holds 0. Nothing reads it.
  TColor PaperColor = 0;
  TColor HeaderColor = 0xFFBF80;
  TColor FooterColor = 0x9C75F7;
  TColor DataColor = 0x80FF80;
  TColor GroupColor = clBtnFace;
  TColor HeaderFontColor = 0;
  TColor FooterFontColor = 0;
  TColor DataFontColor = 0;
  TColor GroupFontColor = 0;
  int32_t BandHeightTW = 283;
  bool TemplateMode = false;

  // The label font, "Arial" 11 points at creation.
  TFont* Font() const { return FFont.get(); }
  // Copies the font into the owned one.
  void SetFont(const TFont* Value);

  // From other band properties: the font, the band height and the eight
  // colours; the paper colour and the template mode stay.
  void Assign(const TPersistent* Source) override;

private:
  std::unique_ptr<TFont> FFont;
};

// Band properties of a merge, with access to the band paragraphs of its
// template (the Source).
class TZqBandManager : public TZqBandProps {
public:
  explicit TZqBandManager(TZqSuperMerge* Merge = nullptr);

  TZqSuperMerge* Merge() const { return FMerge; }
  void SetMerge(TZqSuperMerge* Merge) { FMerge = Merge; }

  // The band height follows the font: size in points x 20 + 90.
  void DoChangeFont(TObject* Sender);

  // The group and band paragraphs of the Source's body in document order.
  int32_t Count() const;
  // Raises "Source not assigned" without Source, and "Band [<index>] not
  // found!" for an index out of range.
  TParagraph* BandParagraph(int32_t Index) const;
  // The cursor's paragraph of the Source when it is a group or band
  // paragraph, else nil.
  TParagraph* CurrentBandPar() const;
  TZqBand* CurrentBand() const;
  TZqBand* GetBand(int32_t Index) const;
  // The band text of x goes to the band at Index.
  void SetBand(int32_t Index, const TZqBand* x) const;

private:
  TZqRTFDataCollection* Source() const;

  TZqSuperMerge* FMerge = nullptr;
};

// The fields of one data set that an application offers.
class TZqReporterFields : public TCollectionItem {
public:
  explicit TZqReporterFields(TCollection* Collection);
  ~TZqReporterFields() override;

  UnicodeString ParentDatasetName;
  // Items with the same description share one submenu.
  UnicodeString ParentDatasetDescription;
  // Offered only while the template cursor lies in a group of this alias.
  UnicodeString RequiredParentGroup;
  // One entry per field: a name, optionally "=" and a display title.
  TStrings* FieldNames() const { return FFieldNames.get(); }
  // Copies the lines.
  void SetFieldNames(const TStrings* Value);

  void Assign(const TPersistent* Source) override;

protected:
  // The entries, each qualified by the data-set name when it has one,
  // separated by ", ".
  UnicodeString GetDisplayName() const override;

private:
  std::unique_ptr<TStringList> FFieldNames;
};

// The field lists of a merge.
class TZqReporterFieldsCollection : public TCollection {
public:
  TZqReporterFieldsCollection(TPersistent* AOwner, TZqSuperMerge* Merge);

  TZqSuperMerge* Merge() const { return FMerge; }
  // Field names are never qualified by the data-set name.
  bool SimpleFieldNames = false;

  TZqReporterFields* Items(int32_t Index) const {
    return static_cast<TZqReporterFields*>(TCollection::Items(Index));
  }
  TZqReporterFields* Add() { return static_cast<TZqReporterFields*>(TCollection::Add()); }
  TZqReporterFields* AddFields(const UnicodeString& ParentDatasetName,
                               const UnicodeString& ParentDatasetDescription,
                               std::initializer_list<UnicodeString> FieldNames,
                               const UnicodeString& RequiredParentGroup = UnicodeString());
  TZqReporterFields* AddFields(const UnicodeString& ParentDatasetName,
                               const UnicodeString& ParentDatasetDescription,
                               const TStrings* FieldNames,
                               const UnicodeString& RequiredParentGroup = UnicodeString());

  // Fills a menu with one item per field, grouped in submenus by
  // description (sorted); each item carries OnClickEvent and the tag
  // item index x 65536 + entry index.
  void AppendToMenu(TMenu* Menu, const TNotifyEvent& OnClickEvent) const;
  // The field of a menu tag; empty for a tag out of range.
  UnicodeString GetFieldName(int32_t IndexTag) const;

private:
  TZqSuperMerge* FMerge;
};

// The report merge: the template (Source), the result (Destination), the
// evaluator of band code and the band and field lists.
class TZqSuperMerge : public TZqAbstractSuperMerge {
public:
  explicit TZqSuperMerge(TComponent* aOwner);
  ~TZqSuperMerge() override;

  TZqRTFDataCollection* Source() const { return FSource; }
  TZqRTFDataCollection* Destination() const { return FDestination; }
  // Stores the template and makes itself its merge.
  void SetSource(TZqRTFDataCollection* x) override;
  void SetDestination(TZqRTFDataCollection* x) override { FDestination = x; }
  TZqRTFDataCollection* GetSource() const override { return FSource; }
  TZqRTFDataCollection* GetDestination() const override { return FDestination; }
  // Forgets the template without detaching from it.
  void ClearSource() override { FSource = nullptr; }

  TZqBandManager* Bands() const { return FBands.get(); }
  void SetBands(const TZqBandProps* Value) { FBands->Assign(Value); }
  TZqReporterFieldsCollection* Fields() const { return FFields.get(); }
  void SetFields(const TZqReporterFieldsCollection* Value) { FFields->Assign(Value); }

  // Not owned; the merge lets go of an evaluator that is freed.
  TZqCustomEvalEngine* EvalEngine() const { return FEvalEngine; }
  void SetEvalEngine(TZqCustomEvalEngine* Value);

  TNotifyEvent OnEnterBand;
  TNotifyEvent OnLeaveBand;
  void EnterBand() override;
  void LeaveBand() override;

  TZqBand* GetBandForPar(TParagraph* Par) const { return ZqReportBand(Par); }
  // Whether the Source's cursor paragraph or one of its ancestors has a
  // band of that alias (case ignored); true for an empty alias, false
  // without cursor paragraph.
  bool InsideGroup(const UnicodeString& GroupAliasName) const;

  // --- template editing ---
  // Template editing works on the Source at its cursor; a change moves the
  // cursor to the new mark, lays the Source out again and repaints it.

  // A band mark (header, data, footer), a group or a plain paragraph
  // (section) at the cursor; a new group takes the selected paragraphs.
  // InsideGroup tsTRUE puts it into the group at the cursor, tsFALSE after
  // the group. With PlusParagraph a new paragraph comes with it (a group's
  // child, else the next paragraph) and is the result. Raises "Source has
  // not been assigned" and "Source has no cursor".
  TParagraph* AddBand(TZqMrgStyle style, bool PlusParagraph, TThreeState InsideGroup);
  // Whether AddGroup can work in that mode at the cursor.
  bool AddGroupTest(TZqMrgGroupCreate mode) const;
  // A new group at the cursor, or around, at the start or at the end of the
  // group at the cursor; nil when there is nothing to do.
  TParagraph* AddGroup(TZqMrgGroupCreate mode, bool CreateEmptyPar);
  // Deletes the band mark or group at the cursor (a group's paragraphs
  // stay); always false.
  bool DeleteActive();
  // The table becomes a group with a header, a data and a footer band, each
  // with a table of one of its rows. Raises for anything but a table with
  // rows.
  TParagraph* ConvertTableIntoGroup(TParagraph* tablepar);
  // The body becomes a group; the header and footer blocks become header
  // and footer bands before and after it.
  TParagraph* ConvertLetterIntoTemplate();
  // A group of that alias with header, data and footer tables for the
  // fields ("name" or "name=title"; nil: the field lists of the alias).
  TParagraph* AddReportGroup(const UnicodeString& AliasName, const TZqAddReportGroupMode& Mode,
                             const TStrings* FieldList, const TZqTableAddCellEvent& CallBack,
                             int32_t RowCount);
  // The same with the fields as comma text.
  TParagraph* AddReportGroup(const UnicodeString& AliasName, const TZqAddReportGroupMode& Mode,
                             const UnicodeString& FieldList, const TZqTableAddCellEvent& CallBack,
                             int32_t RowCount);
  // The first group of the Source whose alias is that name (case ignored).
  TParagraph* FindGroup(const UnicodeString& GroupAliasName) const;
  // The first group of the Source whose GetPathStr is that path (case
  // ignored).
  TParagraph* FindGroupFromPath(const UnicodeString& GroupAliasPath) const;
  // The first band mark or group among the siblings from stargrouppar (nil:
  // the body's first paragraph; a group: its first child) of that kind and
  // page selection.
  TParagraph* FindBand(TZqMrgStyle Style, TZqMergeShowOptions ShowOpt,
                       TParagraph* stargrouppar) const;
  // The names of the groups at and above par, outermost first, joined by
  // "#"; unnamed innermost groups add nothing.
  UnicodeString GetPathStr(TParagraph* par) const;
  // Set by AddGroup: a new group gets no default paragraph.
  bool FNoDefaultParagraph = false;
  // --- end template editing ---

  // --- band marks ---
  // Draws the mark of a group or band paragraph into r (r changes on the
  // way); the Source's band painter.
  void PaintBand(TZqRTFEngineBasis* Memo, TCanvas* toCanvas, TParagraph* par, RECT& r,
                 TZqPaintBandMode PaintBandMode, uint64_t PaintModes);
  // The icon pictures "MRGSHOW", "MRGCOND" and "MRGCONDF" (nil for another
  // name or before start-up); made by the unit's start-up, freed by its
  // shut-down.
  static TBitmap* BandMarkPicture(const UnicodeString& Name);
  static void BandMarksStartup();
  static void BandMarksShutdown();
  // --- end band marks ---

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TZqRTFDataCollection* FSource = nullptr;
  TZqRTFDataCollection* FDestination = nullptr;
  TZqCustomEvalEngine* FEvalEngine = nullptr;
  std::unique_ptr<TZqBandManager> FBands;
  std::unique_ptr<TZqReporterFieldsCollection> FFields;
};
