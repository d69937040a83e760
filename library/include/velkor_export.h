/* SPDX-License-Identifier: Apache-2.0 */
/* How the library's functions are exported. Integrators include velkor.h,
 * which includes this header; nothing here needs to be set by hand. */
#ifndef VELKOR_EXPORT_H_
#define VELKOR_EXPORT_H_

#if defined(_WIN32)
#if defined(VELKOR_BUILDING_LIBRARY)
#define VELKOR_EXPORT __declspec(dllexport)
#else
#define VELKOR_EXPORT __declspec(dllimport)
#endif
#else
#if defined(VELKOR_BUILDING_LIBRARY)
#define VELKOR_EXPORT __attribute__((visibility("default")))
#else
#define VELKOR_EXPORT
#endif
#endif

#endif /* VELKOR_EXPORT_H_ */
