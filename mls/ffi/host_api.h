#pragma once
// The host runtime's side of the bridge: the message object the library posts to a reply port,
// and the initialisation data through which the host hands over its native functions.
//
// Ownership of a posted message: the host copies the fields it needs during the post call. When
// the post function answers true the host owns the bytes and calls `release` exactly once when
// it no longer needs them (from any thread); when it answers false it has taken nothing and the
// library frees the bytes itself.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The only major version of the host interface this library accepts.
#define MLS_HOST_API_MAJOR 2

// The one kind of message the library posts: an external array of unsigned bytes.
#define MLS_HOST_MESSAGE_EXTERNAL_BYTES 1

typedef void (*MlsHostReleaseFn)(void* peer, uint8_t* data, int32_t length);

typedef struct MlsHostMessage {
  int32_t kind;  // MLS_HOST_MESSAGE_EXTERNAL_BYTES
  uint8_t* data;
  int32_t length;
  void* peer;  // handed back to `release` unchanged
  MlsHostReleaseFn release;
} MlsHostMessage;

// Host functions, by the names under which they are published in the initialisation data.
typedef bool (*MlsHostPostMessageFn)(int64_t port, MlsHostMessage* message);  // "post_message"
typedef int64_t (*MlsHostNewPortFn)(void);                                    // "new_port"
typedef bool (*MlsHostClosePortFn)(int64_t port);                             // "close_port"

typedef struct MlsHostFunction {
  const char* name;
  void* function;
} MlsHostFunction;

typedef struct MlsHostInitData {
  int32_t major;  // MLS_HOST_API_MAJOR
  int32_t minor;
  int32_t function_count;
  const MlsHostFunction* functions;
} MlsHostInitData;

#ifdef __cplusplus
}
#endif
