// Enhanced metafiles: the metafile object (HENHMETAFILE), recording one
// through a metafile device context, and playing or enumerating its records
// on any device context.
//
// Recording: CreateEnhMetaFileW gives a device context whose every drawing
// call is written as a record (and performed on its drawing state, so that
// queries answer as on the reference device); CloseEnhMetaFile ends it and
// answers the metafile. Playing: the picture frame of the header is mapped
// onto a rectangle of the target context, and the records are replayed
// through the same drawing functions as any other caller uses.
//
// Metafile data from outside (bytes, files) is checked record by record
// before a handle is made: every size, offset, count and object index must
// lie inside its record and the handle table.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/emf_format.h"

// A metafile held in memory: its bytes (checked) and its header.
class TEnhMetaFile : public TGdiObject {
public:
  // data must have passed CheckEnhMetaFile; layout is what it found.
  TEnhMetaFile(std::vector<uint8_t> data, const TEmfLayout& layout);

  uint32_t ObjectType() const override { return OBJ_ENHMETAFILE; }
  std::span<const uint8_t> Data() const { return FData; }
  const ENHMETAHEADER& Header() const { return FLayout.Header; }
  uint32_t RecordCount() const { return FLayout.RecordCount; }

private:
  std::vector<uint8_t> FData;
  TEmfLayout FLayout;
};

using HENHMETAFILE = TEnhMetaFile*;

// ---- Recording ----

// A metafile device context over the reference device (the screen when
// null) for a picture whose frame is given in 0.01 mm (computed from what is
// drawn when null). With a file name the metafile is also written to that
// file when it is closed; a file that cannot be created gives null. The
// description is an application name and a title, each followed by a zero,
// then one more zero; null for none.
HDC CreateEnhMetaFileW(HDC referenceDC, const char16_t* fileName, const RECT* frame,
                       const char16_t* description);
// Ends the recording, frees the context and answers the metafile (null when
// the context does not record a metafile or its file cannot be written).
HENHMETAFILE CloseEnhMetaFile(HDC dc);

// ---- Metafile handles ----

// A metafile from its bytes; null when they are not a sound metafile.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
// With a null buffer answers the size of the metafile; else copies it when
// the buffer is large enough and answers the size, 0 otherwise.
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* data);
// With a null buffer answers sizeof(ENHMETAHEADER); else copies as much of
// the header as fits (fields the file lacks read 0) and answers that size.
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header);
// A copy in memory (null file name) or in a file; null on failure.
HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE metafile, const char16_t* fileName);
// The metafile stored in a file; null when it cannot be read or is damaged.
HENHMETAFILE GetEnhMetaFileW(const char16_t* fileName);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);

// Checks that data holds a complete, undamaged metafile: the header, the
// record chain and the fields of every record it plays. Answers false with
// a reason otherwise.
bool CheckEnhMetaFile(std::span<const uint8_t> data, std::string* reason);

// ---- Playing ----

// The objects the records of a metafile created while it plays, by object
// index. Index 0 stands for the metafile itself and stays null.
struct HANDLETABLE {
  virtual ~HANDLETABLE() = default;
  std::vector<HGDIOBJ> objectHandle;
};

using LPARAM = intptr_t;
// Called for every record in order, header and end-of-file record
// included; answering 0 stops the enumeration.
using ENHMFENUMPROC = std::function<int(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record,
                                        int handles, LPARAM data)>;

// Enumerates the records. With a device context, the context is prepared
// for playing into rect (logical units) first and put back afterwards, so
// the callback can draw each record with PlayEnhMetaFileRecord. Answers
// false when the callback stops or a record is damaged.
BOOL EnumEnhMetaFile(HDC dc, HENHMETAFILE metafile, const ENHMFENUMPROC& callback, LPARAM data,
                     const RECT* rect);
// Draws the metafile with its frame fitted to rect (logical units of dc).
// The context's state is the same afterwards. Answers false, after drawing
// what came before, when a record is damaged.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);
// Plays one record of an enumeration; false when it is damaged.
BOOL PlayEnhMetaFileRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, UINT handles);
