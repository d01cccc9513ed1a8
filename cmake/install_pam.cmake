# Installs the app lock's PAM service where PAM reads it: /etc/pam.d for the prefixes /usr and
# /usr/local (PAM reads no other folder), <prefix>/etc/pam.d for any other (a staging prefix),
# or TARN_PAM_DIR from the environment. The file includes the system's own stack in the way its
# family spells it: TARN_PAM_FAMILY ("debian" or "system-auth") from the environment, else
# what this computer's /etc/pam.d has. Run by `cmake --install` (DESTDIR is honoured).
set(_pam_dir "$ENV{TARN_PAM_DIR}")
if(NOT _pam_dir)
  if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/?$")
    set(_pam_dir /etc/pam.d)
  else()
    set(_pam_dir "${CMAKE_INSTALL_PREFIX}/etc/pam.d")
  endif()
endif()
set(_pam_family "$ENV{TARN_PAM_FAMILY}")
if(NOT _pam_family)
  if(EXISTS /etc/pam.d/common-auth OR NOT EXISTS /etc/pam.d/system-auth)
    set(_pam_family debian)
  else()
    set(_pam_family system-auth)
  endif()
endif()
if(NOT _pam_family MATCHES "^(debian|system-auth)$")
  message(FATAL_ERROR "TARN_PAM_FAMILY is \"${_pam_family}\": it is \"debian\" or \"system-auth\"")
endif()
file(INSTALL DESTINATION "${_pam_dir}" TYPE FILE PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     FILES "${TARN_PAM_SOURCE_DIR}/tarnphone.${_pam_family}" RENAME tarnphone)
