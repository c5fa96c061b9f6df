// Everything the program and the library tool do with a library, run over one input: open,
// look names up, read headers, decode into new and existing virtual pictures, read palettes.
// The fuzz target and the regression test share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "gxkit/gxkit.h"

namespace gxfuzz {

inline void exercise_library(const uint8_t* data, size_t size) {
  static const char kName[] = "fuzz-input.gxl";
  static uint8_t buffer[2048];
  static uint8_t bucket[1024];
  gx::set_memory_file(kName, data, size);
  gx::GXSETBUFFER(buffer, sizeof buffer);  // the smallest buffer refills most often
  for (int window = 0; window < 2; ++window) {
    gx::GXLIB lib;
    if (gx::GXOPENLIB(1, kName, &lib, window ? bucket : nullptr, window ? sizeof bucket : 0) != 0) {
      gx::GXCLOSELIB(&lib);
      continue;
    }
    const char* names[] = {"*.*", "dots1.pcx", "greek.PCX", "*.PCX", "zz*.?"};
    for (const char* name : names) {
      gx::PCXHEADER header;
      gx::PCXGETLIBHEADER(&lib, name, &header);
      gx::GXHEADER vh;
      if (gx::PCXLIBIMAGE(0, &lib, name, &vh, -1) >= 0) gx::PCXFREEIMAGE(&vh);
    }
    const unsigned entries = lib.entries < 8 ? lib.entries : 8;
    for (unsigned i = 0; i < entries; ++i) {
      gx::GXLIBENTRY entry;
      if (gx::lib_entry(&lib, static_cast<uint16_t>(i), &entry) != 0) continue;
      gx::PCXHEADER header;
      gx::pcx_entry_header(&lib, entry, &header);
      gx::GXHEADER vh;
      if (gx::pcx_entry_image(0, &lib, entry, &vh, -1) >= 0) gx::PCXFREEIMAGE(&vh);
      for (int16_t type : {2, 7, 8}) {
        gx::GXHEADER target;
        if (gx::GXCREATEVIRTUAL(0, &target, type, 37, 11) == 0) {
          gx::pcx_entry_virtual(&lib, entry, &target, static_cast<int16_t>(i * 5), 3);
          gx::GXDESTROYVIRTUAL(&target);
        }
      }
      uint8_t palette[768];
      for (int16_t type : {0, 1, 2, 7, 8}) gx::pcx_entry_palette(type, &lib, entry, palette);
    }
    gx::GXCLOSELIB(&lib);
  }
  gx::GXSETBUFFER(nullptr, 0);
  gx::set_memory_file(kName, nullptr, 0);
}

}  // namespace gxfuzz
