// How the print server's names of papers and paper sources map onto the
// paper and bin codes of device modes, and how a device mode becomes the
// options of a job.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/printer_service.h"

// The media name of a paper size as the server lists it, without the
// variant it may carry ("iso_a4_210x297mm_borderless" is iso_a4_210x297mm).
std::string MediaKeyOf(std::string_view listed);
// The paper code of a media name: the common sizes keep their usual codes
// (na_letter_8.5x11in 1, na_legal_8.5x14in 5, iso_a4_210x297mm 9, ...);
// every other name gets a code above 256 computed from the name alone, so
// it is the same on every run and every machine.
int16_t PaperCodeOfMedia(std::string_view media);
// The name shown for a media name ("A4", "Letter", "Envelope DL"; others
// from the size the name carries, e.g. "100 x 150 mm").
UnicodeString PaperNameOfMedia(std::string_view media);
// A paper from a media name with its size (hundredths of a millimetre;
// zero takes the size the name carries) and margins. False when the size
// is unknown.
bool MakePaper(std::string_view media, int32_t width, int32_t length, int32_t left,
               int32_t top, int32_t right, int32_t bottom, TPaperInfo& out);
// The bin code and name of a media-source name (auto 7, manual 4,
// envelope 5, top 1, bottom 2, middle 3, ...; other names get a code of
// 256 and above from the name).
TBinInfo BinOfSource(std::string_view source);
// Gives papers (and bins) that share a code the next free codes above
// 256, in list order, so each code names one paper of the printer.
void MakeCodesUnique(std::vector<TPaperInfo>& papers);
void MakeCodesUnique(std::vector<TBinInfo>& bins);
// The media name of a size in hundredths of a millimetre that no paper of
// the printer has ("custom_100x150mm_100x150mm").
std::string CustomMediaName(int32_t width, int32_t length);

// The options of a job printed with the device mode: media, sides,
// copies, multiple-document-handling (with more than one copy), media-source
// and job-name.
TJobOptions JobOptionsOf(const TPrinterCapabilities& caps, const DEVMODEW& mode,
                         const UnicodeString& title);
