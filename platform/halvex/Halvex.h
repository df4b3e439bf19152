/* The entry points of the native battle library, loaded by name as "libHalvex.so". */
#ifndef HALVEX_H
#define HALVEX_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(HALVEX_BUILD)
#define HALVEX_API __attribute__((visibility("default")))
#else
#define HALVEX_API
#endif

/* The version of the entry-point set; the bridge refuses a library of another major version. */
#define HALVEX_API_VERSION 1
HALVEX_API int Halvex_ApiVersion(void);

/* The battle random generator: one shared generator, one output per draw. Seeding and discarding
   n draws leaves it where seeding and drawing n times would. */
HALVEX_API void ToolSet_InitRandSeed(int seed);
/* The next number in [0, max); a max of 0 or less answers 0 (and still uses one draw). */
HALVEX_API int ToolSet_GetRand(int max);
/* Advances the generator by `value` draws; 0 or less does nothing. */
HALVEX_API void ToolSet_RandDiscard(int value);

typedef int (*Halvex_ApiVersion_t)(void);
typedef void (*ToolSet_InitRandSeed_t)(int);
typedef int (*ToolSet_GetRand_t)(int);
typedef void (*ToolSet_RandDiscard_t)(int);

#ifdef __cplusplus
}
#endif

#endif
