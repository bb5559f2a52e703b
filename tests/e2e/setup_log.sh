# devsim's --log of writes, as the setup tests read it: one JSON line per
# write. Needs $work (the folder holding writes.log) and the calling script's
# pass and fail.

# A mark: how many lines the log holds now.
mark() { wc -l < "$work/writes.log"; }
# Lines the log gained since a mark, and a check that one of them holds a text.
log_since() { tail -n +"$(( $1 + 1 ))" "$work/writes.log"; }
log_has() { log_since "$1" | grep -F "\"op\":\"$2\"" | grep -qF "$3"; }

# expect_setup_logged MARK WHAT NAME ADDRESS: every value of the standard
# setup (name, location "Floor 2", ports 8081/8554, DNS 10.77.0.9, gateway
# 10.77.0.254, ADDRESS/16, reboot) reached devsim, and no write was refused.
expect_setup_logged() {
  local before=$1 what=$2 name=$3 address=$4
  local encoded=${name// /%20}
  log_has "$before" SetScopes "onvif://www.onvif.org/name/$encoded" &&
    log_has "$before" SetScopes 'onvif://www.onvif.org/location/Floor%202' &&
    log_has "$before" SetNetworkProtocols '{"name":"HTTP","enabled":true,"port":8081}' &&
    log_has "$before" SetNetworkProtocols '{"name":"RTSP","enabled":true,"port":8554}' &&
    log_has "$before" SetDNS '"dns":["10.77.0.9"]' &&
    log_has "$before" SetNetworkDefaultGateway '10.77.0.254' &&
    log_has "$before" SetNetworkInterfaces "\"address\":\"$address\",\"prefix_length\":16" &&
    log_has "$before" SystemReboot '"result":"ok"' || { fail "$what: a value is missing from devsim's log"; log_since "$before"; return; }
  if log_since "$before" | grep -v '"result":"ok"' | grep -q .; then
    fail "$what: a write was refused"; log_since "$before"; return
  fi
  pass "$what: every value arrived"
}
