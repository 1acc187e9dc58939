#!/usr/bin/env bash
# The install rules put each file of each built program in its package's component, with its
# mode, and nothing else there; the pages, menu entry, metainfo and completion they install
# are valid and work.
#   arvore_instalada.sh BUILD_DIR PROGRAM...   (the programs this build has)
set -uo pipefail
build=$1; shift
raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT
falhas=0
falha() { echo "FALHA: $*" >&2; falhas=$((falhas + 1)); }
construido() { local p; for p in "${programas[@]}"; do [ "$p" = "$1" ] && return 0; done; return 1; }
programas=("$@")

for componente in servico janela; do
  DESTDIR=$raiz/$componente cmake --install "$build" --prefix /usr --component $componente >/dev/null ||
    falha "cmake --install --component $componente"
done

# What each component must hold: "mode path" (l for a symbolic link).
esperado_servico=("644 usr/lib/sysusers.d/balvira.conf" "644 usr/lib/tmpfiles.d/balvira.conf"
                  "644 usr/share/bash-completion/completions/balvira-cli"
                  "l usr/share/bash-completion/completions/balvira-sim")
esperado_janela=()
construido balvira-cli && esperado_servico+=("755 usr/bin/balvira-cli" "644 usr/share/man/man1/balvira-cli.1")
construido balvira-service && esperado_servico+=("755 usr/bin/balvira-service" "644 usr/share/man/man8/balvira-service.8")
construido balvira-sim && esperado_servico+=("755 usr/bin/balvira-sim" "644 usr/share/man/man1/balvira-sim.1")
unidade=$(cd "$raiz/servico" && find . -name balvira-service.service | sed 's|^\./||')
[ -n "$unidade" ] && esperado_servico+=("644 $unidade")
if construido Balvira; then
  esperado_janela=("755 usr/bin/balvira" "644 usr/share/man/man1/balvira.1"
                   "644 usr/share/applications/br.com.balvira.Balvira.desktop"
                   "644 usr/share/icons/hicolor/scalable/apps/balvira.svg"
                   "644 usr/share/metainfo/br.com.balvira.Balvira.metainfo.xml")
fi

confere_componente() {
  local componente=$1; shift
  local esperado achado
  esperado=$(printf '%s\n' "$@" | sort)
  achado=$(cd "$raiz/$componente" 2>/dev/null &&
           find . \( -type f -o -type l \) -printf '%m %p %y\n' | sed 's|\./||' |
           awk '$3 == "l" { print "l", $2; next } { print $1, $2 }' | sort)
  [ "$achado" = "$esperado" ] ||
    falha "componente $componente:"$'\n'"$(diff <(echo "$esperado") <(echo "$achado"))"
}
confere_componente servico "${esperado_servico[@]}"
confere_componente janela "${esperado_janela[@]}"
[ "$(readlink "$raiz/servico/usr/share/bash-completion/completions/balvira-sim")" = balvira-cli ] ||
  falha "a completação de balvira-sim não aponta para a de balvira-cli"

# Every page renders without a warning from the formatter.
for pagina in "$raiz"/*/usr/share/man/man*/*; do
  avisos=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$pagina" 2>&1 >/dev/null)
  [ -z "$avisos" ] || falha "$(basename "$pagina"): $avisos"
  MANWIDTH=80 man -E UTF-8 -l "$pagina" 2>/dev/null | grep -q "^NOME" || falha "$(basename "$pagina") sem NOME"
done

if construido Balvira; then
  desktop-file-validate "$raiz"/janela/usr/share/applications/*.desktop || falha "desktop-file-validate"
  appstreamcli validate --no-net "$raiz"/janela/usr/share/metainfo/*.xml >/dev/null ||
    falha "appstreamcli validate: $(appstreamcli validate --no-net "$raiz"/janela/usr/share/metainfo/*.xml)"
fi

# Completion as bash does it: the models and ports come from the installed balvira-cli.
if construido balvira-cli; then
  export PATH="$raiz/servico/usr/bin:$PATH"
  # shellcheck disable=SC1091
  source /usr/share/bash-completion/bash_completion
  # shellcheck disable=SC1091
  source "$raiz/servico/usr/share/bash-completion/completions/balvira-cli"
  completa() {
    local funcao=$1; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$funcao" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
  }
  modelos=$(balvira-cli models | awk -F '\t' '$1 ~ /^[0-9]+$/ { print $2 }' | sort)
  [ "$(echo "$modelos" | wc -l)" -gt 10 ] || falha "balvira-cli models mostrou poucos modelos"
  confere_completar() {
    local funcao=$1 linha=$2 esperado=$3 palavras achado
    read -ra palavras <<<"$linha"
    [[ $linha == *" " ]] && palavras+=("")
    achado=$(completa "$funcao" "${palavras[@]}")
    [ "$achado" = "$esperado" ] || falha "completar '$linha': esperado [$esperado], veio [$achado]"
  }
  confere_completar _balvira_cli "balvira-cli --model balTol" "$(grep '^balTol' <<<"$modelos")"
  confere_completar _balvira_cli "balvira-cli read --model " "$modelos"
  confere_completar _balvira_cli "balvira-cli re" read
  confere_completar _balvira_cli "balvira-cli read --pari" --parity
  confere_completar _balvira_cli "balvira-cli price --model balToledo --pr" --price
  confere_completar _balvira_cli "balvira-cli command z" zerar
  confere_completar _balvira_cli "balvira-cli read --parity e" even
  confere_completar _balvira_cli "balvira-cli read --port " "$(balvira-cli ports 2>/dev/null | sort)"
  confere_completar _balvira_sim "balvira-sim --model balFil" "$(grep '^balFil' <<<"$modelos")"
  confere_completar _balvira_sim "balvira-sim --wi" --wire
  confere_completar _balvira_sim "balvira-sim --state un" unstable
fi

[ "$falhas" -eq 0 ] || { echo "$falhas falha(s)" >&2; exit 1; }
echo "árvore instalada conferida"
