#!/usr/bin/env bash
# Boots a minimal Debian 12 with systemd as its PID 1 (systemd-nspawn, a network of its own with
# loopback only), installs balvira-service in it as an installer would and checks the unit as
# systemd runs it: started by the package and again at boot, its user and groups, READY
# reached, reloads by systemctl and by the window's save, a restart after kill -9, a scale on a
# pseudo-terminal opened through the sandbox, its lines in the journal, a clean stop.
# The Debian root is made once with debootstrap (from Debian's mirror) and kept in CACHE_DIR;
# each run boots a copy of it and removes the copy. The window's save runs on this machine
# inside the container's network, as a member of the container's balvira group by number.
# Nothing outside CACHE_DIR is left changed. Needs root, debootstrap and systemd-container.
#   servico_no_systemd.sh DEB_FOLDER BUILD_DIR CACHE_DIR
set -uo pipefail
# shellcheck source=SCRIPTDIR/comum.sh
source "$(dirname "$0")/comum.sh"
debs=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
mkdir -p "$3" && cache=$(cd "$3" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "servico_no_systemd: needs root" >&2; exit 1; }
for programa in debootstrap systemd-nspawn nsenter setpriv curl; do
  command -v "$programa" >/dev/null || { echo "servico_no_systemd: needs $programa" >&2; exit 1; }
done
inicio=$(date +%s)
pacote=$(echo "$debs"/balvira-service_*.deb)
[ -f "$pacote" ] || { echo "servico_no_systemd: no single balvira-service_*.deb in $debs" >&2; exit 1; }
versao=$(sed -n 1p "$build/tests/install/programas.txt")
salvador=$build/tests/install/balvira_salva_pela_janela

# The root holds what the package depends on (the first of each choice), so that dpkg installs
# it offline; a package with other dependencies gets a new root.
dependencias=$(dpkg-deb -f "$pacote" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/ //g' | sort -u | paste -sd,)
base=$cache/raiz
if [ "$(cat "$cache/raiz.pacotes" 2>/dev/null)" != "$dependencias" ]; then
  echo "== a Debian 12 root (debootstrap; kept in $cache)"
  rm -rf "$base" "$base.nova" "$cache/raiz.pacotes"
  mkdir -p "$cache/debs"
  if ! debootstrap --variant=minbase --include="systemd-sysv,dbus,$dependencias" --cache-dir="$cache/debs" \
         bookworm "$base.nova" "${BALVIRA_DEBIAN_MIRROR:-http://deb.debian.org/debian}" >"$cache/debootstrap.log" 2>&1; then
    tail -20 "$cache/debootstrap.log" >&2
    exit 1
  fi
  mv "$base.nova" "$base" && echo "$dependencias" >"$cache/raiz.pacotes"
fi

# Where no systemd runs, systemd-nspawn leaves its lock folders in /run and the two cgroups it
# splits itself into at the top of the hierarchy; those this check made go with the container.
rastros=()
for r in /run/systemd/nspawn /sys/fs/cgroup/{,systemd/,unified/}{payload,supervisor}; do
  [ -e "$r" ] || rastros+=("$r")
done
maquina=$(mktemp -d "$cache/maquina.XXXXXX")
tmp=$(mktemp -d)
: >"$tmp/console.log"
nspawn_pid="" lider=""
restaura() {
  desliga
  rm -rf "$maquina" "$tmp"
  for r in "${rastros[@]}"; do [ ! -d "$r" ] || find "$r" -depth -type d -exec rmdir {} + 2>/dev/null; done
}
trap restaura EXIT

dentro() {  # dentro COMMAND...: runs COMMAND in the booted container, as its root
  nsenter -t "$lider" -a -- env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"
}
no_ar() { [[ $(dentro systemctl is-system-running 2>/dev/null) =~ ^(running|degraded)$ ]]; }
liga() {
  systemd-nspawn -D "$maquina" --boot --register=no --keep-unit --private-network --console=pipe \
    --machine=balvira-systemd </dev/null >>"$tmp/console.log" 2>&1 &
  nspawn_pid=$!
  espera 30 eval 'lider=$(pgrep -P "$nspawn_pid" -x systemd)' && espera 60 no_ar
}
desliga() {  # a SIGTERM to systemd-nspawn powers the container off in order
  [ -n "$nspawn_pid" ] || return 0
  kill -TERM "$nspawn_pid" 2>/dev/null
  espera 60 eval '! kill -0 "$nspawn_pid" 2>/dev/null'
  local parou=$?
  [ $parou -eq 0 ] || kill -KILL "$nspawn_pid" 2>/dev/null
  wait "$nspawn_pid" 2>/dev/null
  nspawn_pid="" lider=""
  return $parou
}
mostra() { dentro systemctl show -P "$1" balvira-service; }
estado() { [ "$(mostra ActiveState)/$(mostra SubState)" = "$1" ]; }
diario() { dentro journalctl -q -o cat -u balvira-service; }
no_diario() { diario | grep -q "$1"; }
# Loopback inside the container; the port is the service's own default.
status() { nsenter -t "$lider" -n curl -fsS --max-time 5 http://127.0.0.1:50994/status >"$tmp/status.json" 2>/dev/null; }
balanca() { status && grep -q "\"estado\": *\"$1\"" "$tmp/status.json"; }

cp -a "$base/." "$maquina/"
chmod 755 "$maquina"
echo "== boot"
confere "the container boots to a running system ($(tail -3 "$tmp/console.log"))" liga
[ -n "$lider" ] || { echo "servico_no_systemd: the container did not boot" >&2; exit 1; }

echo "== the package installed on the running system"
cp "$pacote" "$maquina/root/"
dentro env DEBIAN_FRONTEND=noninteractive dpkg -i "/root/${pacote##*/}" >"$tmp/dpkg.log" 2>&1
confere "dpkg -i balvira-service ($(tail -3 "$tmp/dpkg.log"))" [ $? -eq 0 ]
confere "the package enabled the unit" [ "$(dentro systemctl is-enabled balvira-service)" = enabled ]
confere "the package started the unit and READY came ($(mostra ActiveState)/$(mostra SubState))" \
  espera 30 estado active/running
confere "no unit of the system failed ($(dentro systemctl --failed --plain --no-legend))" \
  [ -z "$(dentro systemctl --failed --plain --no-legend)" ]

echo "== user and groups"
principal=$(mostra MainPID)
proprio() { dentro sed -n "s/^$1:[[:space:]]*//p" "/proc/$principal/status" | tr -s ' \t' '\n' | sort -un | paste -sd' '; }
gid() { dentro getent group "$1" | cut -d: -f3; }
confere "the main process runs as balvira ($(proprio Uid))" [ "$(proprio Uid)" = "$(dentro id -u balvira)" ]
confere "its group is balvira ($(proprio Gid))" [ "$(proprio Gid)" = "$(gid balvira)" ]
grupos=$(printf '%s\n' "$(gid balvira)" "$(gid dialout)" "$(gid lp)" | sort -un | paste -sd' ')
confere "its groups are balvira, dialout and lp ($(proprio Groups), not $grupos)" [ "$(proprio Groups)" = "$grupos" ]
confere "GET /status answers on loopback ($(diario | tail -3))" espera 30 status
confere "/status names the version and the installed config.ini ($(cat "$tmp/status.json"))" \
  eval 'grep -q "\"versao\": *\"$versao\"" "$tmp/status.json" && grep -q "\"config\": *\"/etc/balvira/config.ini\"" "$tmp/status.json"'

echo "== a scale on a pseudo-terminal, through the sandbox"
# The simulator runs as balvira: a pseudo-terminal belongs to whoever opened it, as a serial
# port belongs to dialout. The port the service is given is a udev-style name under /dev linked
# to the pseudo-terminal once the simulator is up, as udev links /dev/serial/by-id/... once an
# adapter is plugged in (at boot, after the service has started).
porta=/dev/serial/by-id/usb-balvira-sim-if00
simulador() {
  dentro systemctl stop balanca-simulada 2>/dev/null
  dentro systemd-run --quiet --unit=balanca-simulada -p User=balvira -p RuntimeDirectory=balanca \
    /usr/bin/balvira-sim --model balToledo --pty /run/balanca/porta --weight 1.234 --quiet &&
    espera 10 dentro test -L /run/balanca/porta &&
    dentro mkdir -p "${porta%/*}" && dentro ln -sfn "$(dentro readlink /run/balanca/porta)" "$porta"
}
confere "balvira-sim is up, its port linked under /dev" simulador
# The installer sets the scale in config.ini by hand, as root; the balvira group may write it, or
# the window could not save over it.
printf '[Service]\r\nMonitorarBalancaManual=S\r\nIntervaloLeituraPesoMonitoraManual=200\r\nIntervaloVerificaBalanca=1000\r\n[Balanca]\r\nModelo=2\r\nPorta=%s\r\n' "$porta" \
  >"$maquina/etc/balvira/config.ini"
chgrp "$(gid balvira)" "$maquina/etc/balvira/config.ini" && chmod 0660 "$maquina/etc/balvira/config.ini"
confere "systemctl reload" dentro systemctl reload balvira-service
confere "the service logged the reload by SIGHUP ($(diario | tail -3))" \
  espera 10 no_diario "Parâmetros recarregados (SIGHUP).*Porta"
confere "the service reads the scale: online ($(cat "$tmp/status.json"))" espera 30 balanca online
confere "the reading is the simulator's weight ($(cat "$tmp/status.json"))" \
  grep -q '"valor": *1.234' "$tmp/status.json"
confere "after the reload the unit is active/running again" espera 10 estado active/running

echo "== a save from the window that the service reloads"
# A member of balvira with no account on this machine: the container's group by number.
pessoa=$((60000 + RANDOM % 5000))
mkdir -m 0700 "$tmp/casa" && chown "$pessoa" "$tmp/casa"
chmod 755 "$tmp"
loja=loja-$$
janela=$(nsenter -t "$lider" -n setpriv --reuid="$pessoa" --regid=100 --groups="$(gid balvira)" --inh-caps=-all \
  env -i HOME="$tmp/casa" XDG_RUNTIME_DIR="$tmp/casa" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
  timeout 60 "$salvador" "$maquina/etc/balvira/config.ini" edIdIntegracao="$loja" 2>&1)
confere "the window saved without an error ($janela)" [ $? -eq 0 ]
confere "the window says the service took the new settings ($janela)" eval '[[ $janela == *"Parâmetros atualizados no Serviço!"* ]]'
confere "the service logged the reload ($(diario | tail -3))" \
  espera 10 no_diario "Parâmetros recarregados (/paramupdate).*IdIntegracao"
confere "the scale is still online after the window's save" espera 30 balanca online

echo "== kill -9: systemd starts it again"
dentro kill -KILL "$principal"
confere "Restart=on-failure restarted it (NRestarts $(mostra NRestarts))" \
  espera 30 eval '[ "$(mostra NRestarts)" = 1 ] && estado active/running'
confere "with a new main process" eval '[ "$(mostra MainPID)" != "$principal" ] && [ "$(mostra MainPID)" != 0 ]'
# A pseudo-terminal outlives its killed reader still locked to it (a serial port is released
# with its last descriptor): the scale is plugged in again, as a new pseudo-terminal.
confere "the restarted service reads the scale again, plugged in again ($(cat "$tmp/status.json"))" \
  eval 'simulador && espera 30 balanca online'

echo "== the watchdog: pings keep coming"
# A short WatchdogSec in a drop-in, so that a service that stopped pinging is killed within
# the check rather than after a minute.
mkdir -p "$maquina/etc/systemd/system/balvira-service.service.d"
printf '[Service]\nWatchdogSec=4\n' >"$maquina/etc/systemd/system/balvira-service.service.d/watchdog.conf"
dentro systemctl daemon-reload && dentro systemctl restart balvira-service
principal=$(mostra MainPID) reinicios=$(mostra NRestarts) ping=$(mostra WatchdogTimestampMonotonic)
pingou_depois() { [ "$(mostra WatchdogTimestampMonotonic)" -gt "$1" ]; }
confere "WatchdogSec=4 is in force ($(mostra WatchdogUSec))" [ "$(mostra WatchdogUSec)" = 4s ]
confere "pings go on for 8 s, twice the watchdog" espera 20 pingou_depois $((ping + 8000000))
confere "without a restart: same process, NRestarts $reinicios ($(mostra MainPID), $(mostra NRestarts))" \
  eval '[ "$(mostra MainPID)" = "$principal" ] && [ "$(mostra NRestarts)" = "$reinicios" ] && estado active/running'
rm -r "$maquina/etc/systemd/system/balvira-service.service.d"
dentro systemctl daemon-reload

echo "== the journal and the stop"
confere "journalctl -u shows the service's own lines" no_diario "Iniciando balvira-service $versao"
dentro systemctl stop balvira-service
confere "systemctl stop: inactive/dead" estado inactive/dead
confere "the stop was clean: Result=success, exit status 0 ($(mostra Result), $(mostra ExecMainStatus))" \
  eval '[ "$(mostra Result)" = success ] && [ "$(mostra ExecMainStatus)" = 0 ] && [ "$(mostra ExecMainCode)" = 1 ]'
confere "the service logged its stop" no_diario "Parado"

echo "== the unit at boot"
confere "the container powers off in order" desliga
confere "the container boots again" liga
confere "the unit is active after boot ($(mostra ActiveState)/$(mostra SubState))" espera 30 estado active/running
confere "it reads the scale it was given, once the simulator is back ($(cat "$tmp/status.json"))" \
  eval 'simulador && espera 30 balanca online'

echo "systemd: $passaram passed, $falharam failed in $(($(date +%s) - inicio)) s"
[ "$falharam" -eq 0 ]
