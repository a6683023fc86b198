#include "pdf/pdf_units.h"

#include "pdf/ZqGenDC.h"
#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPdfDC.h"
#include "platform/rtl/unit_startup.h"

// PDF units in start-up order; shut-downs run in reverse.
void RegisterPdfUnits() {
  RegisterUnit({"ZqGenDC", ZqGenDCStartup, ZqGenDCShutdown});
  RegisterUnit({"ZqPdfDC", ZqPdfDCStartup, ZqPdfDCShutdown});
  RegisterUnit({"ZqPDFDev", ZqPDFDevStartup, ZqPDFDevShutdown});
}
