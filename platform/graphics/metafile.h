// Metafile pictures: a graphic that holds an enhanced metafile, knows its
// size in 0.01 mm and in screen pixels, loads and saves metafile files,
// draws itself fitted into a rectangle of any device context, and records
// new pictures through a metafile device context.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/gdi/emf_metafile.h"
#include "platform/graphics/graphic.h"

class TMetafile : public TGraphic {
public:
  TMetafile();
  ~TMetafile() override;

  const char* ClassName() const override { return "TMetafile"; }
  std::unique_ptr<TGraphic> NewOfSameClass() const override;

  // The size in screen pixels (96 per inch); setting it sets the size in
  // 0.01 mm.
  int32_t Width() const override;
  int32_t Height() const override;
  void SetWidth(int32_t width);
  void SetHeight(int32_t height);
  bool Empty() const override { return FHandle == nullptr; }

  // The size in 0.01 mm: the picture frame of the metafile until set.
  int32_t MMWidth() const { return FMMWidth; }
  int32_t MMHeight() const { return FMMHeight; }
  void SetMMWidth(int32_t width);
  void SetMMHeight(int32_t height);
  // The form files are saved in: enhanced (EMF) or the older Windows form.
  bool Enhanced() const { return FEnhanced; }
  void SetEnhanced(bool enhanced);
  // Units per inch of the older form's placeable header.
  int32_t Inch() const { return FInch; }
  void SetInch(int32_t inch);

  // The metafile, owned by the graphic (null when empty). SetHandle takes
  // a metafile over (and frees the one held); ReleaseHandle hands it to
  // the caller and leaves the graphic empty.
  HENHMETAFILE Handle() const { return FHandle.get(); }
  void SetHandle(HENHMETAFILE metafile);
  HENHMETAFILE ReleaseHandle();
  void Clear();

  // Enhanced-metafile files. The older Windows form is recognised and
  // refused with EInvalidGraphic, as is damaged data.
  void LoadFromBytes(std::span<const uint8_t> data) override;
  // A stream is read as far as the metafile's header says it reaches.
  void LoadFromStream(TStream& stream) override;
  std::vector<uint8_t> SaveToBytes() const override;
  const TBitmap* RasterImage() const override { return nullptr; }

  // Plays the picture fitted into rect (logical units of dc).
  void Draw(HDC dc, const RECT& rect) const;

  // Recording a new picture: a metafile device context over the reference
  // device (the screen when null) for a picture of MMWidth x MMHeight
  // (taken from what is drawn when either is 0). EndRecording makes what
  // was drawn the metafile's picture; until then the graphic is unchanged.
  HDC BeginRecording(HDC referenceDevice = nullptr);
  void EndRecording();
  HDC RecordingHandle() const { return FRecording; }

protected:
  bool AssignFrom(const TGraphic& source) override;
  // Into a bitmap of the picture's pixel size, on white.
  bool AssignTo(TGraphic& dest) const override;

private:
  struct TDeleter {
    void operator()(TEnhMetaFile* metafile) const { DeleteEnhMetaFile(metafile); }
  };
  void TakeHandle(HENHMETAFILE metafile);

  std::unique_ptr<TEnhMetaFile, TDeleter> FHandle;
  int32_t FMMWidth = 0;
  int32_t FMMHeight = 0;
  bool FEnhanced = true;
  int32_t FInch = 0;
  HDC FRecording = nullptr;
};

// The unit of metafile pictures: its start-up registers the "emf" file
// format with the picture classes, its shut-down removes it.
void RegisterMetafileUnit();
void RegisterMetafileFormats();
void UnregisterMetafileFormats();
