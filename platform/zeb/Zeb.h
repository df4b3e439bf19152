/* The entry points of the native unpacker, loaded by name as "libzeb.so". */
#ifndef ZEB_H
#define ZEB_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ZEB_BUILD)
#define ZEB_API __attribute__((visibility("default")))
#else
#define ZEB_API
#endif

/* Results of TOOLUnCompress: 0 on success, negative on failure. */
#define ZEB_OK 0
#define ZEB_ERR_ARGS (-1)      /* a null or empty path */
#define ZEB_ERR_OPEN (-2)      /* the archive cannot be opened or is not a zip archive */
#define ZEB_ERR_UNSAFE (-3)    /* an entry is absolute, contains "..", a backslash, or is a link */
#define ZEB_ERR_CORRUPT (-4)   /* an entry cannot be read or fails its check */
#define ZEB_ERR_WRITE (-5)     /* a file or folder cannot be written */
#define ZEB_ERR_TOO_LARGE (-6) /* the entries would unpack to more than the limits below allow */

/* The limits on what an archive unpacks to, checked on the sizes its entries declare before anything
   is written (and on the bytes actually read): at most ZEB_MAX_UNPACKED_BYTES in all, and, once the
   total passes ZEB_RATIO_FREE_BYTES, at most ZEB_MAX_RATIO times the archive's own size. */
#define ZEB_MAX_UNPACKED_BYTES (1024ull * 1024ull * 1024ull)
#define ZEB_MAX_RATIO 100ull
#define ZEB_RATIO_FREE_BYTES (1024ull * 1024ull)

/* Unpacks the zip archive at zipPath into the folder outDir (created when missing). Every entry is
   checked before anything is written, so a refused archive writes nothing. An entry yields at most
   the size it declares. */
ZEB_API int TOOLUnCompress(const char* zipPath, const char* outDir);

typedef int (*TOOLUnCompress_t)(const char*, const char*);

#ifdef __cplusplus
}
#endif

#endif
