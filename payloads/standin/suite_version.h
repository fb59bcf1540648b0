/* What every image of the suite says about itself in its version resource,
 * and what the services require of the images they start and load: the
 * suite's product name, the part's own name (InternalName) and this very
 * release of the suite. Plain preprocessor text: the resource compiler reads
 * it too. */
#ifndef GW_STANDIN_SUITE_VERSION_H
#define GW_STANDIN_SUITE_VERSION_H

#define GW_SUITE_COMPANY "Quorvale, Inc."
#define GW_SUITE_PRODUCT "Glintwatch Services"
/* The suite's release (0.993) and the parts' build number (1031): the file
 * version is 0.993.1031.0. */
#define GW_SUITE_MAJOR 0
#define GW_SUITE_MINOR 993
#define GW_SUITE_BUILD 1031
#define GW_SUITE_PATCH 0
#define GW_SUITE_VERSION_TEXT "0.993.1031.0"

#endif
