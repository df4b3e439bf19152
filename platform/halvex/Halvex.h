/* The entry points of the native battle library, loaded by name as "libHalvex.so".
   Text is UTF-8; a bool crosses as a 32-bit 0/1; every buffer handed in is read during the call only. */
#ifndef HALVEX_H
#define HALVEX_H

#include <stdint.h>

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
typedef int (*Halvex_ApiVersion_t)(void);

/* ---- battle logic ------------------------------------------------------------------------------------ */

/* The library asks for a file by name ("hero.json", "PVPMap1.json", ...); NULL = no such file. The answer
   stays valid until the next call of the callback or MainLogic_Release. */
typedef const char* (*ConfigJsonCallBack)(const char* name, uint32_t len);
/* One command line per call ("cmd,frame,camp,payload..."), NUL-terminated, valid during the call only. */
typedef void (*RecvMainLogicCallBack)(const char* line, uint32_t len);

/* Opens a battle; a second create without a release releases the first battle. */
HALVEX_API void MainLogic_Create(void);
HALVEX_API void MainLogic_InitModule(ConfigJsonCallBack cbGetJson);
/* 0 = ready; anything else = refused (logged), and the battle stays closed. */
HALVEX_API int32_t MainLogic_BattleInit(int32_t battleType, RecvMainLogicCallBack cbMainLogic);
/* One whole battle frame: head and body. */
HALVEX_API void MainLogic_OnRcvMsg(int32_t actorId, const uint8_t* frame, uint16_t len);
/* One operation line ("op,arg,..."); len counts the characters without a terminator. */
HALVEX_API void MainLogic_SendCmd(const char* line, uint32_t len);
HALVEX_API void MainLogic_BattleStart(int32_t reconnect);
HALVEX_API void MainLogic_OnDisconnect(void);
/* Ends the battle; no callback comes after it returns. */
HALVEX_API void MainLogic_Release(void);

typedef void (*MainLogic_Create_t)(void);
typedef void (*MainLogic_InitModule_t)(ConfigJsonCallBack);
typedef int32_t (*MainLogic_BattleInit_t)(int32_t, RecvMainLogicCallBack);
typedef void (*MainLogic_OnRcvMsg_t)(int32_t, const uint8_t*, uint16_t);
typedef void (*MainLogic_SendCmd_t)(const char*, uint32_t);
typedef void (*MainLogic_BattleStart_t)(int32_t);
typedef void (*MainLogic_OnDisconnect_t)(void);
typedef void (*MainLogic_Release_t)(void);

/* Script mode for tests: rows "frame<TAB>line" replayed at their frames in place of the rules, one
   "63,F,0" first per tick. Used by the next MainLogic_BattleInit; NULL clears it. The environment variable
   HALVEX_SCRIPT=FILE does the same from a file when no script was set here. */
HALVEX_API void Halvex_SetScript(const char* text, uint32_t len);
typedef void (*Halvex_SetScript_t)(const char*, uint32_t);

/* ---- battle transport -------------------------------------------------------------------------------- */

/* Callbacks, called on the transport's own thread. The buffer of a read holds one whole frame and is
   valid during the call only; `type` is the frame's message id. */
typedef void (*HandleReadCallBack)(const uint8_t* data, uint32_t length, uint16_t type);
typedef void (*OnConnectCallBack)(void);
typedef void (*OnConnectFailCallBack)(int32_t error);
typedef void (*OnDisConnectCallBack)(int32_t error);

/* Connect states answered by Raknet_GetConnectState. */
#define RAKNET_STATUS_NONE 0
#define RAKNET_STATUS_CONNECTING 1
#define RAKNET_STATUS_CONNECTED 2
#define RAKNET_STATUS_CONNECT_FAIL 3
#define RAKNET_STATUS_DISCONNECT 4
#define RAKNET_STATUS_TIMEOUT 5

/* Error numbers handed to the fail and disconnect callbacks. */
#define RAKNET_ERROR_NONE 0
#define RAKNET_ERROR_REFUSED 1 /* no answer to the connect */
#define RAKNET_ERROR_LOST 2    /* the server stopped answering */
#define RAKNET_ERROR_CLOSED 3  /* the server closed the link */
#define RAKNET_ERROR_LOCAL 4   /* closed by Raknet_Disconnect */

/* Over ENet, IPv4 only: ipv6 1 fails the init (logged). bThread 0 runs no service thread: the caller
   drives the link with Raknet_UpdateMsg. */
HALVEX_API int32_t Raknet_Init(HandleReadCallBack cbHandleRead, OnConnectCallBack cbOnConnect,
                               OnConnectFailCallBack cbOnConnectFail, OnDisConnectCallBack cbOnDisConnect,
                               int32_t bThread, int32_t ipv6);
/* 1 when the attempt was started (a numeric IPv4 address; anything else is refused, logged). */
HALVEX_API int32_t Raknet_Connect(const char* host, uint32_t port);
HALVEX_API int32_t Raknet_GetConnectState(void);
HALVEX_API void Raknet_SendMsg(const uint8_t* data, uint32_t length, int16_t type);
HALVEX_API void Raknet_Disconnect(void);
HALVEX_API void Raknet_UpdateMsg(void);
/* Ends the client; no callback runs once it returns. Harmless when nothing was initialised. */
HALVEX_API void Raknet_Dispose(void);

typedef int32_t (*Raknet_Init_t)(HandleReadCallBack, OnConnectCallBack, OnConnectFailCallBack, OnDisConnectCallBack,
                                 int32_t, int32_t);
typedef int32_t (*Raknet_Connect_t)(const char*, uint32_t);
typedef int32_t (*Raknet_GetConnectState_t)(void);
typedef void (*Raknet_SendMsg_t)(const uint8_t*, uint32_t, int16_t);
typedef void (*Raknet_Disconnect_t)(void);
typedef void (*Raknet_UpdateMsg_t)(void);
typedef void (*Raknet_Dispose_t)(void);

/* ---- battle random source ---------------------------------------------------------------------------- */

/* One shared generator, one output per draw. Seeding and discarding n draws leaves it where seeding and
   drawing n times would. */
HALVEX_API void ToolSet_InitRandSeed(int seed);
/* The next number in [0, max); a max of 0 or less answers 0 (and still uses one draw). */
HALVEX_API int ToolSet_GetRand(int max);
/* Advances the generator by `value` draws; 0 or less does nothing. */
HALVEX_API void ToolSet_RandDiscard(int value);

typedef void (*ToolSet_InitRandSeed_t)(int);
typedef int (*ToolSet_GetRand_t)(int);
typedef void (*ToolSet_RandDiscard_t)(int);

#ifdef __cplusplus
}
#endif

#endif
