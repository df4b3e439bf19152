/* The battle transport of the native library: one client link to the battle server, reliable and
   ordered, run on a service thread of the library's own. Entry points are called from one thread
   (the program's main thread); the four callbacks come from the service thread. */
#ifndef HALVEX_RAKNET_H
#define HALVEX_RAKNET_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if !defined(HALVEX_API)
#if defined(HALVEX_BUILD)
#define HALVEX_API __attribute__((visibility("default")))
#else
#define HALVEX_API
#endif
#endif

/* One whole received frame (head included) and its message id; the memory is valid during the call. */
typedef void (*HandleReadCallBack)(const uint8_t* buffer, uint32_t length, uint16_t type);
typedef void (*OnConnectCallBack)(void);
typedef void (*OnConnectFailCallBack)(int32_t error);
typedef void (*OnDisConnectCallBack)(int32_t error);

/* Connect states answered by Raknet_GetConnectState. */
#define RAKNET_STATE_NONE 0
#define RAKNET_STATE_CONNECTING 1
#define RAKNET_STATE_CONNECTED 2
#define RAKNET_STATE_CONNECT_FAIL 3
#define RAKNET_STATE_DISCONNECT 4
#define RAKNET_STATE_TIMEOUT 5

/* Error numbers handed to the fail and disconnect callbacks. */
#define RAKNET_ERROR_NONE 0
#define RAKNET_ERROR_REFUSED 1 /* no answer to the connect */
#define RAKNET_ERROR_LOST 2    /* the server stopped answering */
#define RAKNET_ERROR_CLOSED 3  /* the server closed the link */
#define RAKNET_ERROR_LOCAL 4   /* closed by Raknet_Disconnect */

/* Makes a fresh client with its callbacks (a bool crosses as 0/1). bThread 0 runs no thread: the
   caller then drives the link with Raknet_UpdateMsg. ipv6 1 is refused (IPv4 only), logged. */
HALVEX_API int32_t Raknet_Init(HandleReadCallBack cbHandleRead, OnConnectCallBack cbOnConnect,
                               OnConnectFailCallBack cbOnConnectFail, OnDisConnectCallBack cbOnDisConnect,
                               int32_t bThread, int32_t ipv6);
/* Starts an attempt to the numeric IPv4 address `host`; 1 when started, 0 otherwise (logged). */
HALVEX_API int32_t Raknet_Connect(const char* host, uint32_t port);
HALVEX_API int32_t Raknet_GetConnectState(void);
/* Sends `length` bytes as one message; type 3 (RELIABLE_ORDERED) and 2 are reliable, 0 and 1 not.
   Nothing happens while not connected. */
HALVEX_API void Raknet_SendMsg(const uint8_t* data, uint32_t length, int16_t type);
HALVEX_API void Raknet_Disconnect(void);
/* Services the link on the calling thread (only when initialised with bThread 0). */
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

#ifdef __cplusplus
}
#endif

#endif
