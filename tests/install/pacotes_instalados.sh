#!/usr/bin/env bash
# Installs the two Debian packages on this machine and checks what an installer meets: the
# programs on the PATH, the service's user, folders and modes, the service started as the unit
# starts it reading /etc/balvira/config.ini, a save from the window by a member of the balvira
# group that the service reloads; then purges both and checks that nothing of them is left.
# It changes the system, so it runs as root and scripts/test runs it only in CI or when asked;
# whatever it added (packages, users, the policy that keeps services from starting) it removes.
#   pacotes_instalados.sh DEB_FOLDER BUILD_DIR
set -uo pipefail
debs=$(cd "$1" && pwd)
build=$2
[ "$(id -u)" -eq 0 ] || { echo "pacotes_instalados: needs root" >&2; exit 1; }
for p in balvira balvira-service; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q ' installed$'; then
    echo "pacotes_instalados: $p is installed already; not touching this machine" >&2
    exit 1
  fi
done

versao=$(sed -n 1p "$build/tests/install/programas.txt")
read -ra programas <<<"$(sed -n 2p "$build/tests/install/programas.txt")"
salvador=$build/tests/install/balvira_salva_pela_janela

# shellcheck source=SCRIPTDIR/comum.sh
source "$(dirname "$0")/comum.sh"

tmp=$(mktemp -d)
chmod 755 "$tmp"
# Two members of balvira, as two installers of the same shop.
pessoa=balvira-inst-$$ outra=balvira-inst2-$$
usuario_existia=0; getent passwd balvira >/dev/null && usuario_existia=1
grupo_existia=0; getent group balvira >/dev/null && grupo_existia=1
dpkg-query -W -f='${Package}\n' | sort >"$tmp/antes.txt"
politica_criada=0
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d
  politica_criada=1
fi
servico_pid=""

para_servico() {
  [ -n "$servico_pid" ] || return 0
  kill -TERM "$servico_pid" 2>/dev/null
  espera 10 eval '! kill -0 "$servico_pid" 2>/dev/null'
  local parou=$?
  wait "$runuser_pid" 2>/dev/null
  servico_pid=""
  return $parou
}

# Everything this check added goes, even when it stops half-way.
restaura() {
  para_servico
  for p in "$pessoa" "$outra"; do getent passwd "$p" >/dev/null && userdel -r "$p" 2>/dev/null; done
  env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq balvira balvira-service >/dev/null 2>&1
  local novos
  novos=$(comm -13 "$tmp/antes.txt" <(dpkg-query -W -f='${Package}\n' | sort))
  # shellcheck disable=SC2086
  [ -z "$novos" ] || env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $novos >/dev/null 2>&1
  [ "$usuario_existia" -eq 1 ] || ! getent passwd balvira >/dev/null || userdel balvira
  [ "$grupo_existia" -eq 1 ] || ! getent group balvira >/dev/null || groupdel balvira
  [ "$politica_criada" -eq 0 ] || rm -f /usr/sbin/policy-rc.d
  rm -rf "$tmp"
}
trap restaura EXIT

echo "== install"
pacotes=("$debs"/balvira_*.deb "$debs"/balvira-service_*.deb)
for deb in "${pacotes[@]}"; do dpkg-deb -c "$deb"; done | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' \
  >"$tmp/arquivos.txt"
confere "apt-get install ./balvira*.deb" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${pacotes[@]}"

echo "== programs"
for p in "${programas[@]}"; do
  [ "$p" = Balvira ] && p=balvira
  saida=$(QT_QPA_PLATFORM=offscreen timeout 20 "/usr/bin/$p" --version 2>&1)
  rc=$?
  confere "$p --version answers $versao (exit $rc: $saida)" eval '[ $rc -eq 0 ] && [[ $saida == *"$versao"* ]]'
done

echo "== user, folders, modes"
modo() { [ "$(stat -c '%U:%G %a' "$1" 2>/dev/null)" = "$2" ]; }
confere "balvira in dialout and lp" eval 'id -nG balvira | tr " " "\n" | grep -qx dialout && id -nG balvira | tr " " "\n" | grep -qx lp'
confere "/etc/balvira root:balvira 2775" modo /etc/balvira "root:balvira 2775"
confere "/var/lib/balvira balvira:balvira 750" modo /var/lib/balvira "balvira:balvira 750"
confere "/var/log/balvira balvira:balvira 2750" modo /var/log/balvira "balvira:balvira 2750"
for p in "${programas[@]}"; do
  [ "$p" = Balvira ] && p=balvira
  confere "/usr/bin/$p root:root 755" modo "/usr/bin/$p" "root:root 755"
done

echo "== the first save from the window, by a member of balvira"
install -m 0755 "$salvador" "$tmp/salva"
for p in "$pessoa" "$outra"; do
  useradd -M -N -g users -G balvira -s /usr/sbin/nologin "$p"
  mkdir -m 0700 "$tmp/casa-$p" && chown "$p" "$tmp/casa-$p"
done
salva() {  # salva PERSON FIELD=VALUE...: the window's save, with the umask a person's login has
  local quem=$1; shift
  (umask 022 && runuser -u "$quem" -- env HOME="$tmp/casa-$quem" XDG_RUNTIME_DIR="$tmp/casa-$quem" \
     QT_QPA_PLATFORM=offscreen timeout 60 "$tmp/salva" /etc/balvira/config.ini "$@" 2>&1)
}
# Below the ephemeral range (32768 and up), where outgoing connections of other programs could
# take the port between this check and the service's bind.
porta=$((20000 + RANDOM % 10000))
while (exec 3<>"/dev/tcp/127.0.0.1/$porta") 2>/dev/null; do porta=$((porta + 1)); done
janela=$(salva "$pessoa" edPortaServ="$porta" cbAtivarLogServ=S)
confere "the window created config.ini without an error ($janela)" [ $? -eq 0 ]
confere "config.ini belongs to the saver, the balvira group may write it, others nothing ($(stat -c "%U:%G %A" /etc/balvira/config.ini))" \
  eval '[ "$(stat -c "%U:%G %A" /etc/balvira/config.ini)" = "$pessoa:balvira -rw-rw----" ]'

echo "== the service as the unit starts it"
# The unit's own command line when the package has the unit; the program alone otherwise (it
# then takes the installed places by itself).
read -ra comando < <(sed -n 's/^ExecStart=//p' /lib/systemd/system/balvira-service.service 2>/dev/null)
[ ${#comando[@]} -gt 0 ] || comando=(/usr/bin/balvira-service)
runuser -u balvira -- "${comando[@]}" >"$tmp/servico.log" 2>&1 &
runuser_pid=$!
# runuser stays as the parent of the program it starts.
espera 10 eval 'servico_pid=$(pgrep -P "$runuser_pid" -x balvira-service)'
status() { curl -fsS --max-time 5 "http://127.0.0.1:$porta/status" >"$tmp/status.json" 2>/dev/null; }
confere "GET /status answers ($(tail -3 "$tmp/servico.log"))" espera 30 status
confere "/status names the version and the installed config.ini ($(cat "$tmp/status.json"))" \
  eval 'grep -q "\"versao\": *\"$versao\"" "$tmp/status.json" && grep -q "\"config\": *\"/etc/balvira/config.ini\"" "$tmp/status.json"'
confere "the service runs as balvira" [ "$(ps -o user= -p "${servico_pid:-0}" | tr -d ' ')" = balvira ]
confere "the outbox is balvira's, in /var/lib/balvira" \
  espera 10 eval '[ "$(stat -c %U /var/lib/balvira/outbox.sqlite 2>/dev/null)" = balvira ]'
confere "the service writes its log in /var/log/balvira" \
  espera 10 eval 'ls /var/log/balvira/balvira-service-*.log >/dev/null 2>&1'

echo "== a save from the window that the service reloads"
loja=loja-$$
janela=$(salva "$pessoa" edIdIntegracao="$loja")
confere "the window saved without an error ($janela)" [ $? -eq 0 ]
confere "the window says the service took the new settings ($janela)" eval '[[ $janela == *"Parâmetros atualizados no Serviço!"* ]]'
confere "config.ini holds the saved value" grep -q "IdIntegracao=$loja" /etc/balvira/config.ini
confere "the service logged the reload ($(tail -3 "$tmp/servico.log"))" \
  espera 10 grep -q "Parâmetros recarregados (/paramupdate).*IdIntegracao" "$tmp/servico.log"

echo "== two members of balvira save the same config.ini, one after the other"
recargas() { grep -c "Parâmetros recarregados (/paramupdate)" "$tmp/servico.log"; }
recargas_sao() { [ "$(recargas)" -eq "$1" ]; }
for vez in "$outra" "$pessoa"; do
  antes=$(recargas)
  janela=$(salva "$vez" edIdIntegracao="loja-$vez")
  confere "$vez saved without an error ($janela)" [ $? -eq 0 ]
  confere "the window tells $vez the service took it ($janela)" eval '[[ $janela == *"Parâmetros atualizados no Serviço!"* ]]'
  confere "the service reloaded once more after $vez's save" espera 10 recargas_sao $((antes + 1))
  for leitor in balvira "$pessoa" "$outra"; do
    confere "$leitor reads what $vez saved ($(stat -c "%U:%G %A" /etc/balvira/config.ini))" \
      eval 'runuser -u "$leitor" -- grep -q "IdIntegracao=loja-$vez" /etc/balvira/config.ini'
  done
  confere "only config.ini is left in /etc/balvira ($(ls -A /etc/balvira))" [ "$(ls -A /etc/balvira)" = config.ini ]
done
confere "SIGTERM stops the service" para_servico

echo "== purge"
confere "apt-get purge" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq balvira balvira-service
restantes=$(while read -r f; do [ -e "$f" ] || [ -L "$f" ] && echo "$f"; done <"$tmp/arquivos.txt")
confere "no file of the packages is left ($restantes)" [ -z "$restantes" ]
for d in /etc/balvira /var/lib/balvira /var/log/balvira; do
  confere "$d is gone" [ ! -e "$d" ]
done
confere "no unit link is left" eval '[ -z "$(find /etc/systemd -name "balvira*" 2>/dev/null)" ]'

echo "instalação: $passaram passed, $falharam failed"
[ "$falharam" -eq 0 ]
