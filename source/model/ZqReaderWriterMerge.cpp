// Numbering styles of a read merged into the document's own, and the stack
// of attribute stores a reader nests.
#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextStyle.h"

namespace {

int32_t IndexOf(const TZqRTFNumberStyleCollection& styles, const TZqRTFNumberingStyle* style) {
  for (int32_t i = 0; i < styles.Count(); ++i) {
    if (styles.Items(i) == style) return i;
  }
  return -1;
}

bool SameAttributes(const TZqRTFNumberingStyle* a, const TZqRTFNumberingStyle* b) {
  return a->GetTextStyle() != nullptr && a->GetTextStyle()->AIsEqual(b->GetTextStyle());
}

// The first of the existing styles (index below existing) that is in group
// (any group above 0 for -1), has that level when level is not -1, and
// holds the same attributes as like.
TZqRTFNumberingStyle* FindExisting(const TZqRTFNumberStyleCollection& styles, int32_t existing,
                                   int32_t group, int32_t level, const TZqRTFNumberingStyle* like) {
  for (int32_t i = 0; i < existing; ++i) {
    TZqRTFNumberingStyle* style = styles.Items(i);
    if (group == -1) {
      if (style->Group() == 0) continue;
    } else if (style->Group() != group) {
      continue;
    }
    if (level != -1 && style->LevelInGroup() != level) continue;
    if (SameAttributes(like, style)) return style;
  }
  return nullptr;
}

}  // namespace

void TQuorvexReaderWriter::MergeNumberStyles() {
  // A later call (a second list of numbering styles in one read) merges
  // only what came since; the earlier styles count as existing.
  const std::span<TZqCustomIONumMap> fresh =
      std::span(FNumberMap).subspan(std::min(FNumberMapMerged, FNumberMap.size()));
  FNumberMapMerged = FNumberMap.size();
  if (fresh.empty()) return;
  TZqRTFNumberStyleCollection* styles = FRTFProps->NumberStyles();
  if (styles == nullptr) return;
  // Entries whose style is gone (merged by an earlier call) take no part.
  for (TZqCustomIONumMap& entry : fresh) {
    if (entry.ele != nullptr && IndexOf(*styles, entry.ele) < 0) entry.ele = nullptr;
  }
  // The styles a read makes are appended: those in front of the first new
  // one existed before it.
  int32_t existing = styles->Count();
  for (const TZqCustomIONumMap& entry : fresh) {
    if (entry.ele != nullptr) existing = std::min(existing, IndexOf(*styles, entry.ele));
  }
  const auto dropInto = [styles](TZqCustomIONumMap& entry, const TZqRTFNumberingStyle* target) {
    entry.NewNr = target->Number();
    TZqRTFNumberingStyle* gone = entry.ele;
    entry.ele = nullptr;
    styles->DeleteItem(gone);
  };

  std::set<int32_t> triedGroups;
  // Read group number -> existing group it was merged into.
  std::map<int32_t, int32_t> mergedGroups;
  for (TZqCustomIONumMap& entry : fresh) {
    if (entry.ele == nullptr) continue;
    const int32_t group = entry.ele->Group();
    if (group == 0) {
      if (TZqRTFNumberingStyle* same = FindExisting(*styles, existing, 0, -1, entry.ele)) {
        dropInto(entry, same);
      }
      continue;
    }
    if (FOptAddOutlineLevels || !triedGroups.insert(group).second) continue;
    const TZqRTFNumberingStyle* first =
        FindExisting(*styles, existing, -1, entry.ele->LevelInGroup(), entry.ele);
    if (first == nullptr) continue;
    // The whole group or nothing: every level must have its equal.
    std::vector<std::pair<TZqCustomIONumMap*, TZqRTFNumberingStyle*>> matches;
    bool all = true;
    for (TZqCustomIONumMap& member : fresh) {
      if (member.ele == nullptr || member.ele->Group() != group) continue;
      const int32_t level = member.ele->LevelInGroup();
      if (level < 1 || level > TZqRTFNumberStyleCollection::kLevels) continue;
      TZqRTFNumberingStyle* same =
          FindExisting(*styles, existing, first->Group(), level, member.ele);
      if (same == nullptr) {
        all = false;
        break;
      }
      matches.emplace_back(&member, same);
    }
    if (!all) continue;
    for (auto& [member, same] : matches) dropInto(*member, same);
    mergedGroups[group] = first->Group();
  }

  // New groups go above every existing one.
  int32_t highest = 0;
  for (int32_t i = 0; i < existing; ++i) highest = std::max(highest, styles->Items(i)->Group());
  std::set<int32_t> newGroups;
  for (int32_t i = existing; i < styles->Count(); ++i) {
    TZqRTFNumberingStyle* style = styles->Items(i);
    if (style->Group() != 0) newGroups.insert(style->Group());
  }
  for (int32_t i = existing; i < styles->Count(); ++i) {
    TZqRTFNumberingStyle* style = styles->Items(i);
    if (style->Group() != 0) style->SetGroup(style->Group() + highest);
    // A group inheriting from a read abstract group follows it.
    TZqTextStyle* own = style->GetTextStyle();
    const int32_t parent = own == nullptr ? 0 : own->AGetDef(ZqAT_Number_Abstract, 0);
    if (parent <= 0) continue;
    if (const auto merged = mergedGroups.find(parent); merged != mergedGroups.end()) {
      own->ASet(ZqAT_Number_Abstract, merged->second);
    } else if (newGroups.count(parent) != 0 && highest != 0) {
      own->ASet(ZqAT_Number_Abstract, parent + highest);
    }
  }
}

// ------------------------------------------------------------ property stack

void TQuorvexReaderWriter::PushProperties(std::unique_ptr<TZqTextStyle> style) {
  if (style == nullptr) return;
  TZqTextStyle* raw = style.get();
  FPropertyStack.push_back({raw, std::move(style)});
}

void TQuorvexReaderWriter::PushBorrowedProperties(TZqTextStyle* style) {
  if (style == nullptr) return;
  FPropertyStack.push_back({style, nullptr});
}

TZqTextStyle* TQuorvexReaderWriter::TopProperties() const {
  return FPropertyStack.empty() ? nullptr : FPropertyStack.back().Style;
}

bool TQuorvexReaderWriter::PopProperties() {
  if (FPropertyStack.empty()) return false;
  FPropertyStack.pop_back();
  return true;
}
