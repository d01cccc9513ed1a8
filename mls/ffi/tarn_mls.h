#pragma once
// The exported C interface of tarn_mls. Every entry is callable from any thread, never throws
// and never lets a fault cross it. App looks the entries up by name at run time.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "mls/ffi/host_api.h"

#if defined(__GNUC__)
#define TARN_MLS_EXPORT __attribute__((visibility("default")))
#else
#define TARN_MLS_EXPORT
#endif

#ifdef __cplusplus
#define TARN_MLS_NOEXCEPT noexcept
extern "C" {
#else
#define TARN_MLS_NOEXCEPT
#endif

// The stamp of the whole bridge interface, defined only here: the library returns it from
// mls_interface_hash and App compares that with its own build of this header before any other
// call. Change it with any change to the existing entries, function ids or wire layout.
#define TARN_MLS_INTERFACE_HASH 102898661

// Function ids: asynchronous 1-7, 10-13, 16, 18, 20, 22, 23; synchronous 8, 9, 14, 15, 17, 19,
// 21, 24.
// Function 22 (decrypt with the sender's leaf: plaintext bytes, then the member as function 12
// lists one) is an addition that keeps the stamp: App falls back to function 5 where a library
// answers that it has no such function. So are 23 (encrypt, then export: the ciphertext bytes,
// the state bytes and the state's version as a u64) and 24 (the device's state version, a u64
// that moves on with every operation that may change the state): without them App encrypts
// with 6 and exports with 7.
// A request buffer comes from mls_buffer_new/mls_buffer_resize; handing it to a call entry
// hands it to the library, which frees it on every path.

// Reply of a synchronous call: library-owned bytes of exactly `len`, returned with mls_reply_free.
typedef struct MlsSyncReply {
  uint8_t* ptr;
  int32_t len;
} MlsSyncReply;

TARN_MLS_EXPORT void mls_call_async(int32_t func_id, int64_t reply_port, uint8_t* buf, int32_t capacity,
                                    int32_t data_len) TARN_MLS_NOEXCEPT;
TARN_MLS_EXPORT MlsSyncReply mls_call_sync(int32_t func_id, uint8_t* buf, int32_t capacity,
                                           int32_t data_len) TARN_MLS_NOEXCEPT;
TARN_MLS_EXPORT int32_t mls_interface_hash(void) TARN_MLS_NOEXCEPT;
TARN_MLS_EXPORT void mls_device_retain(uintptr_t handle) TARN_MLS_NOEXCEPT;
TARN_MLS_EXPORT void mls_device_release(uintptr_t handle) TARN_MLS_NOEXCEPT;
TARN_MLS_EXPORT void mls_deliver_callback_output(int32_t call_id, uint8_t* buf, int32_t capacity,
                                                 int32_t data_len) TARN_MLS_NOEXCEPT;
TARN_MLS_EXPORT uint8_t* mls_buffer_new(int32_t len) TARN_MLS_NOEXCEPT;
TARN_MLS_EXPORT uint8_t* mls_buffer_resize(uint8_t* ptr, int32_t old_len, int32_t new_len) TARN_MLS_NOEXCEPT;
TARN_MLS_EXPORT void mls_buffer_free(uint8_t* ptr, int32_t len) TARN_MLS_NOEXCEPT;
TARN_MLS_EXPORT void mls_reply_free(uint8_t* ptr, int32_t len) TARN_MLS_NOEXCEPT;

// Host runtime interface (see mls/ffi/host_api.h for the message object and init data).
typedef bool (*MlsPostFn)(int64_t port, MlsHostMessage* message);
TARN_MLS_EXPORT void mls_register_reply_poster(MlsPostFn post) TARN_MLS_NOEXCEPT;
// init_data points at an MlsHostInitData; 0 on success, -1 on another major version.
TARN_MLS_EXPORT intptr_t mls_init_host_api(void* init_data) TARN_MLS_NOEXCEPT;
typedef void (*MlsShutdownHook)(void*);
TARN_MLS_EXPORT MlsShutdownHook mls_create_shutdown_hook(void) TARN_MLS_NOEXCEPT;

// The table of host runtime functions filled by mls_init_host_api (the library itself posts
// through the registered reply poster).
TARN_MLS_EXPORT extern MlsHostPostMessageFn mls_host_post_message;
TARN_MLS_EXPORT extern MlsHostNewPortFn mls_host_new_port;
TARN_MLS_EXPORT extern MlsHostClosePortFn mls_host_close_port;

#ifdef __cplusplus
}
#endif
