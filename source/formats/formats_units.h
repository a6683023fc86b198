// Start-up of the format units: each registers its reader, then its writer,
// with the global environment.
#pragma once

void RegisterFormatsUnits();
