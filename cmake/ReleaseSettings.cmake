# Checks of the settings a release must not ship wrong. Used by the top-level
# CMakeLists.txt when LUMORA_RELEASE is on, and in script mode by the tests:
#
#   cmake -DURL=<url> -DKIND=stats|features [-DDEMO=ON] -P cmake/ReleaseSettings.cmake
#
# lumora_check_release_url(<name> <url> <kind> <demo>) stops the configure
# with a message naming the setting when the URL is missing, is not an
# http(s) URL, has characters that do not belong in a URL, lacks the trailing
# "/" a base URL needs (kind "stats": the request path is appended to it), or
# names a loopback, unspecified or reserved example host. In the explicit
# demo mode the host check is skipped, loudly: the demo URLs are exactly such
# hosts.

function(lumora_check_release_url name url kind demo)
  set(how "set ${name} in the environment of `make release`")
  if(url STREQUAL "")
    message(FATAL_ERROR "${name} is required for a release build: ${how}")
  endif()
  # Letters, digits and the URL punctuation a C string literal takes as is.
  if(NOT url MATCHES "^[A-Za-z0-9._~%/:@&+,=?-]+$")
    message(FATAL_ERROR "${name} has characters that do not belong in a URL: \"${url}\"")
  endif()
  if(NOT url MATCHES "^(https?)://([^/:?]+)(:[0-9]+)?(/.*)?$")
    message(FATAL_ERROR "${name} must be an http:// or https:// URL with a host: \"${url}\"")
  endif()
  set(host "${CMAKE_MATCH_2}")
  set(port "${CMAKE_MATCH_3}")
  set(path "${CMAKE_MATCH_4}")
  string(TOLOWER "${host}" host)
  if(port)
    string(SUBSTRING "${port}" 1 -1 port)
    if(port EQUAL 0 OR port GREATER 65535)
      message(FATAL_ERROR "${name} has a port out of range: \"${url}\"")
    endif()
  endif()
  if(kind STREQUAL "stats" AND (NOT path MATCHES "/$" OR path MATCHES "[?]"))
    message(FATAL_ERROR "${name} must end with \"/\" (the request path is appended to it): \"${url}\"")
  endif()
  if(host MATCHES "^(localhost|.*\\.localhost|127\\.[0-9.]+|0\\.0\\.0\\.0|[0-9]+|0x[0-9a-f]+)$")
    set(bad "a loopback, unspecified or bare-number host")
  elseif(host MATCHES "(^|\\.)(example|invalid|test|local)$" OR host MATCHES "(^|\\.)example\\.(com|net|org)$")
    set(bad "a reserved example host")
  endif()
  if(bad)
    if(demo)
      message(WARNING "DEMO RELEASE: ${name} names ${bad} (${url}); allowed only because LUMORA_RELEASE_DEMO is on")
    else()
      message(FATAL_ERROR "${name} names ${bad}: \"${url}\". A release must reach the real server: ${how}")
    endif()
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  lumora_check_release_url("${KIND}_url" "${URL}" "${KIND}" "${DEMO}")
  message(STATUS "accepted: ${URL}")
endif()
