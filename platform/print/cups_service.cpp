#include "platform/print/cups_service.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "platform/print/pwg_media.h"
#include "platform/rtl/utf.h"

namespace {

// The server's destinations, freed on leaving.
class TDests {
public:
  TDests() { FCount = cupsGetDests2(CUPS_HTTP_DEFAULT, &FDests); }
  ~TDests() { cupsFreeDests(FCount, FDests); }
  TDests(const TDests&) = delete;
  TDests& operator=(const TDests&) = delete;

  int Count() const { return FCount; }
  cups_dest_t* At(int i) const { return &FDests[i]; }
  // The destination named "name" or "name/instance".
  cups_dest_t* Find(const UnicodeString& device) const {
    const std::string full = Utf8Encode(device);
    const size_t slash = full.find('/');
    const std::string name = full.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : full.substr(slash + 1);
    return cupsGetDest(name.c_str(), instance.empty() ? nullptr : instance.c_str(), FCount,
                       FDests);
  }

private:
  cups_dest_t* FDests = nullptr;
  int FCount = 0;
};

struct TInfoDeleter {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using TDestInfo = std::unique_ptr<cups_dinfo_t, TInfoDeleter>;

UnicodeString DestName(const cups_dest_t* dest) {
  std::string name = dest->name;
  if (dest->instance) name += std::string("/") + dest->instance;
  return Utf8Decode(name);
}

UnicodeString Option(const cups_dest_t* dest, const char* name) {
  const char* value = cupsGetOption(name, dest->num_options, dest->options);
  return value ? Utf8Decode(value) : UnicodeString();
}

// Points (1/72 inch) in hundredths of a millimetre.
int32_t PointsToHmm(float points) {
  return static_cast<int32_t>(std::lround(points * 2540.0 / 72.0));
}

// The page sizes of a queue that prints through a driver file, each under
// the driver's own name. The server's media list folds sizes that share a
// standard size (US Letter and ANSI A are one entry there) and lists a
// size a little off the standard (a driver's A5 of 421 x 595 points) as a
// nameless custom size; the driver file has them all. False for a queue
// without one. The key of each paper is the driver's name, which the
// server takes as a job's media.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
bool DriverPapers(const cups_dest_t* dest, const std::string& defaultMedia,
                  std::vector<TPaperInfo>& papers, int& defaultPaper) {
  char path[1024] = "";
  time_t modified = 0;
  if (cupsGetPPD3(CUPS_HTTP_DEFAULT, dest->name, &modified, path, sizeof path) != HTTP_STATUS_OK) {
    return false;
  }
  ppd_file_t* ppd = ppdOpenFile(path);
  unlink(path);
  if (ppd == nullptr) return false;
  ppdMarkDefaults(ppd);
  const ppd_option_t* pageSize = ppdFindOption(ppd, "PageSize");
  const ppd_size_t* marked = ppdPageSize(ppd, nullptr);
  std::set<std::string> seen;
  papers.clear();
  // The default: the paper named as the queue's default media, else the
  // first of its standard size, else the driver's own default.
  int named = -1, standard = -1, driver = -1;
  for (int i = 0; i < ppd->num_sizes; ++i) {
    const ppd_size_t& size = ppd->sizes[i];
    const std::string name = size.name;
    // A variant of a size ("A4.Fullbleed") is the same paper; "Custom"
    // stands for the range of sizes the driver takes.
    const std::string base = name.substr(0, name.find('.'));
    if (base.empty() || base == "Custom" || size.width <= 0 || size.length <= 0) continue;
    if (!seen.insert(base).second) continue;
    const int32_t width = PointsToHmm(size.width);
    const int32_t length = PointsToHmm(size.length);
    // The standard size the driver means, for the paper's code.
    const pwg_media_t* pwg = pwgMediaForPPD(base.c_str());
    if (pwg == nullptr || pwg->pwg == nullptr || std::string(pwg->pwg).rfind("custom_", 0) == 0) {
      pwg = pwgMediaForSize(width, length);
    }
    // (Copied at once: a size the library makes up lives in a buffer of
    // its own that the next look-up reuses.)
    const std::string media = pwg != nullptr && pwg->pwg != nullptr ? pwg->pwg
                                                                    : CustomMediaName(width, length);
    const std::string standardName = pwg != nullptr && pwg->ppd != nullptr ? pwg->ppd : "";
    TPaperInfo paper;
    if (!MakePaper(media, width, length, PointsToHmm(size.left),
                   PointsToHmm(size.length - size.top), PointsToHmm(size.width - size.right),
                   PointsToHmm(size.bottom), paper)) {
      continue;
    }
    paper.Key = base;
    // The standard's code goes to the size under the standard's own name
    // (Letter, not AnsiA); other names for that size get codes of their
    // own.
    if (base != standardName) {
      paper.Code = PaperCodeOfMedia("driver_" + base);
    }
    if (pageSize != nullptr) {
      if (const ppd_choice_t* choice = ppdFindChoice(const_cast<ppd_option_t*>(pageSize),
                                                     base.c_str());
          choice != nullptr && choice->text[0] != '\0') {
        paper.Name = Utf8Decode(choice->text).substr(0, kPaperNameLength - 1);
      }
    }
    const int index = static_cast<int>(papers.size());
    if (named < 0 && base == defaultMedia) named = index;
    if (standard < 0 && media == defaultMedia) standard = index;
    if (driver < 0 && marked != nullptr && base == marked->name) driver = index;
    papers.push_back(std::move(paper));
  }
  ppdClose(ppd);
  defaultPaper = named >= 0 ? named : standard >= 0 ? standard : std::max(driver, 0);
  return !papers.empty();
}
#pragma GCC diagnostic pop

// The page sizes the server lists for the queue.
void ServerPapers(cups_dest_t* dest, cups_dinfo_t* info, const std::string& defaultMedia,
                  TPrinterCapabilities& out) {
  const unsigned flags = CUPS_MEDIA_FLAGS_DEFAULT;
  const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, flags);
  // A size listed twice (with and without borders) is one paper: the
  // first listing counts.
  std::set<std::string> seen;
  for (int i = 0; i < count; ++i) {
    cups_size_t size{};
    if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, flags, &size)) continue;
    const std::string media = MediaKeyOf(size.media);
    // Ranges of custom sizes are no paper of their own.
    if (media.rfind("custom_min", 0) == 0 || media.rfind("custom_max", 0) == 0) continue;
    if (!seen.insert(media).second) continue;
    TPaperInfo paper;
    if (!MakePaper(media, size.width, size.length, size.left, size.top, size.right, size.bottom,
                   paper)) {
      continue;
    }
    if (media == defaultMedia) out.DefaultPaper = static_cast<int>(out.Papers.size());
    out.Papers.push_back(std::move(paper));
  }
  MakeCodesUnique(out.Papers);
}

}  // namespace

std::vector<TPrinterEntry> TCupsPrinterService::Printers() {
  TDests dests;
  std::vector<TPrinterEntry> out;
  for (int i = 0; i < dests.Count(); ++i) {
    const cups_dest_t* dest = dests.At(i);
    TPrinterEntry entry;
    entry.Device = DestName(dest);
    entry.Driver = Option(dest, "printer-make-and-model");
    entry.Port = Option(dest, "device-uri");
    if (entry.Port.empty()) entry.Port = Option(dest, "printer-uri-supported");
    entry.IsDefault = dest->is_default != 0;
    out.push_back(std::move(entry));
  }
  return out;
}

bool TCupsPrinterService::Capabilities(const UnicodeString& device, TPrinterCapabilities& out) {
  TDests dests;
  cups_dest_t* dest = dests.Find(device);
  if (dest == nullptr) return false;
  TDestInfo info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest));
  if (!info) return false;
  out = TPrinterCapabilities{};
  const unsigned flags = CUPS_MEDIA_FLAGS_DEFAULT;
  // The default paper: the user's choice for the queue, else the queue's
  // own default, else what the library falls back on.
  std::string defaultMedia;
  if (const char* chosen = cupsGetOption("media", dest->num_options, dest->options)) {
    defaultMedia = chosen;
  } else if (ipp_attribute_t* media =
                 cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info.get(), "media")) {
    if (const char* name = ippGetString(media, 0, nullptr)) defaultMedia = name;
  }
  cups_size_t defaultSize{};
  if (defaultMedia.empty() &&
      cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info.get(), flags, &defaultSize)) {
    defaultMedia = defaultSize.media;
  }
  defaultMedia = MediaKeyOf(defaultMedia);
  if (DriverPapers(dest, defaultMedia, out.Papers, out.DefaultPaper)) {
    MakeCodesUnique(out.Papers);
  } else {
    ServerPapers(dest, info.get(), defaultMedia, out);
  }

  if (ipp_attribute_t* sources =
          cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info.get(), "media-source")) {
    for (int i = 0; i < ippGetCount(sources); ++i) {
      if (const char* source = ippGetString(sources, i, nullptr)) {
        out.Bins.push_back(BinOfSource(source));
      }
    }
    MakeCodesUnique(out.Bins);
  }
  if (ipp_attribute_t* resolution =
          cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info.get(), "printer-resolution")) {
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    int x = ippGetResolution(resolution, 0, &y, &units);
    if (units == IPP_RES_PER_CM) {
      x = x * 254 / 100;
      y = y * 254 / 100;
    }
    if (x > 0 && y > 0) {
      out.DpiX = x;
      out.DpiY = y;
    }
  }
  out.Duplex = cupsCheckDestSupported(CUPS_HTTP_DEFAULT, dest, info.get(), CUPS_SIDES,
                                      CUPS_SIDES_TWO_SIDED_PORTRAIT) != 0;
  // A server converts what its queues take; only a queue that lists its
  // formats without PDF gets PostScript.
  if (ipp_attribute_t* formats =
          cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info.get(), "document-format")) {
    bool pdf = false, postscript = false;
    for (int i = 0; i < ippGetCount(formats); ++i) {
      const char* format = ippGetString(formats, i, nullptr);
      if (format == nullptr) continue;
      pdf = pdf || std::strcmp(format, "application/pdf") == 0 ||
            std::strcmp(format, "application/octet-stream") == 0;
      postscript = postscript || std::strcmp(format, "application/postscript") == 0;
    }
    out.TakesPdf = pdf || !postscript;
  }
  return true;
}

bool TCupsPrinterService::Submit(const UnicodeString& device, const TJobRequest& job,
                                 const std::string& documentPath, std::string& error) {
  TDests dests;
  cups_dest_t* dest = dests.Find(device);
  if (dest == nullptr) {
    error = "The printer is not available";
    return false;
  }
  TDestInfo info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest));
  if (!info) {
    error = cupsLastErrorString();
    return false;
  }
  TPrinterCapabilities caps;
  Capabilities(device, caps);
  int count = 0;
  cups_option_t* options = nullptr;
  const std::string title = Utf8Encode(job.Title);
  for (const auto& [name, value] : JobOptionsOf(caps, job.Mode, job.Title)) {
    if (name == "job-name") continue;  // the title of the job
    count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
  }
  int jobId = 0;
  const ipp_status_t created = cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest, info.get(), &jobId,
                                                 title.c_str(), count, options);
  cupsFreeOptions(count, options);
  if (created > IPP_STATUS_OK_CONFLICTING || jobId <= 0) {
    error = cupsLastErrorString();
    return false;
  }
  bool sent = false;
  if (std::FILE* file = std::fopen(documentPath.c_str(), "rb")) {
    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest, info.get(), jobId, title.c_str(),
                              job.Format.c_str(), 0, nullptr, 1) == HTTP_STATUS_CONTINUE) {
      sent = true;
      char buffer[65536];
      size_t n;
      while (sent && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer, n) == HTTP_STATUS_CONTINUE;
      }
      sent = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest, info.get()) <=
                 IPP_STATUS_OK_CONFLICTING &&
             sent;
    }
    std::fclose(file);
  }
  if (!sent) {
    error = cupsLastErrorString();
    cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest, jobId);
    return false;
  }
  return true;
}
