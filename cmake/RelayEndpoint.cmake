# The rule the program applies to its relay base URL (Gateway::refusal), for configure time:
# https://<host>[:<port>] or http://127.0.0.1[:<port>], written exactly so, with nothing after
# the host and port. test_entry checks that both sides agree on a table of addresses.
#
# lumora_endpoint_refusal(<url> <out>): sets <out> to why <url> is refused, or to "" if it is not.
#
# As a script, `cmake -DURL=<url> -P RelayEndpoint.cmake` prints "accepted" or the refusal.
function(lumora_endpoint_refusal url out)
  set(why "")
  # A host is a name (letters, digits, "-", "." and any non-ASCII letter) or a bracketed IPv6
  # address; a port is 1 to 5 digits no larger than 65535.
  set(name "[^][/?#@:%\\ \t\r\n]+")
  set(v6 "\\[[0-9A-Fa-f:.]+\\]")
  if(url STREQUAL "")
    set(why "no address")
  elseif(NOT url MATCHES "^(https?)://(.*)$")
    set(why "it must start with https:// (or http://127.0.0.1 for a relay on this machine)")
  else()
    set(scheme "${CMAKE_MATCH_1}")
    set(rest "${CMAKE_MATCH_2}")
    if(rest MATCHES "[/?#]")
      set(why "nothing may follow the host and port (no path, no trailing /, no ? or #)")
    elseif(rest MATCHES "@")
      set(why "it may not carry a user name or password")
    elseif(NOT rest MATCHES "^(${name}|${v6})(:([0-9]+))?$")
      set(why "its host and port do not parse")
    elseif(CMAKE_MATCH_3 AND CMAKE_MATCH_3 GREATER 65535)
      set(why "its port is larger than 65535")
    elseif(scheme STREQUAL "http" AND NOT CMAKE_MATCH_1 STREQUAL "127.0.0.1")
      set(why "with http the host can only be 127.0.0.1")
    endif()
  endif()
  set(${out} "${why}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  lumora_endpoint_refusal("${URL}" why)
  if(why)
    message("refused: ${why}")
  else()
    message("accepted")
  endif()
endif()
