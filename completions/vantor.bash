# bash completion for vantor and vantor-pick
#
# Asks the program itself: `vantor __complete <words> <current word>` prints
# one candidate per line ("word<TAB>description") and then ":N", a directive
# whose bit 4 means "offer no file names". Installed as
# share/bash-completion/completions/vantor and .../vantor-pick (the file
# bash-completion loads is the one named after the command), or source it
# from ~/.bashrc.

_vantor() {
  local cur words cword
  if declare -F _get_comp_words_by_ref >/dev/null 2>&1; then
    # Keep "--help=x" one word: do not split at "=" or ":".
    _get_comp_words_by_ref -n =: cur words cword
  else
    cur=${COMP_WORDS[COMP_CWORD]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
  fi

  local out
  out=$("${words[0]}" __complete "${words[@]:1:cword-1}" "$cur" 2>/dev/null) || return

  local directive="" line
  local -a candidates=()
  while IFS= read -r line; do
    if [[ $line == :* ]]; then
      directive=${line#:}
    elif [[ -n $line ]]; then
      candidates+=("${line%%$'\t'*}")
    fi
  done <<<"$out"
  [[ $directive =~ ^[0-9]+$ ]] || return

  COMPREPLY=()
  local candidate
  for candidate in "${candidates[@]}"; do
    [[ $candidate == "$cur"* ]] && COMPREPLY+=("$candidate")
  done
  # Without candidates bash falls back to file names (-o default below),
  # unless the program asked for none.
  if ((directive & 4)) && type compopt >/dev/null 2>&1; then
    compopt +o default 2>/dev/null
  fi
  return 0
}

complete -o default -F _vantor vantor vantor-pick
