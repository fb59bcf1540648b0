#pragma once
// The packs the build stores as zlib streams, by name, for table tests.
#include "support/Payload.h"

namespace gw::testing {

struct NamedPack {
  const char* name;
  const PackHeader& header;
  const unsigned char* data;
};

inline const NamedPack kZlibPacks[] = {
    {"PackServiceA", PackServiceA, PackServiceA_Data},
    {"PackServiceB", PackServiceB, PackServiceB_Data},
    {"PackDriverK", PackDriverK, PackDriverK_Data},
    {"PackClientCl", PackClientCl, PackClientCl_Data},
    {"PackClientAg", PackClientAg, PackClientAg_Data},
    {"PackClientHtmWc", PackClientHtmWc, PackClientHtmWc_Data},
    {"PackClientHtmWa", PackClientHtmWa, PackClientHtmWa_Data},
};

}  // namespace gw::testing
