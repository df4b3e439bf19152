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
#define ZEB_ERR_ARGS (-1)    /* a null or empty path */
#define ZEB_ERR_OPEN (-2)    /* the archive cannot be opened or is not a zip archive */
#define ZEB_ERR_UNSAFE (-3)  /* an entry is absolute, contains "..", or is a link */
#define ZEB_ERR_CORRUPT (-4) /* an entry cannot be read or fails its check */
#define ZEB_ERR_WRITE (-5)   /* a file or folder cannot be written */

/* Unpacks the zip archive at zipPath into the folder outDir (created when missing). Every entry is
   checked before anything is written, so a refused archive writes nothing. */
ZEB_API int TOOLUnCompress(const char* zipPath, const char* outDir);

typedef int (*TOOLUnCompress_t)(const char*, const char*);

#ifdef __cplusplus
}
#endif

#endif
