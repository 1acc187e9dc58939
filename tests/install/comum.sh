# shellcheck shell=bash
# What the installed-system checks share: counting checks and waiting on a condition.
# Sourced; the caller prints its own summary from $passaram and $falharam.

passaram=0 falharam=0
confere() {  # confere DESCRIPTION COMMAND...
  local descricao=$1; shift
  if "$@"; then passaram=$((passaram + 1)); else falharam=$((falharam + 1)); echo "FALHA: $descricao" >&2; fi
}
espera() {  # espera SECONDS COMMAND...: true once COMMAND succeeds within the bound
  local limite=$(($(date +%s) + $1)); shift
  until "$@"; do [ "$(date +%s)" -lt "$limite" ] || return 1; sleep 0.2; done
}
