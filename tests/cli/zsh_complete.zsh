# zsh -f zsh_complete.zsh SCRIPT LINE
# Prints the matches zsh's completion offers for LINE (Tab at its end) once
# SCRIPT is sourced, one per line: an interactive zsh on a pseudo-terminal
# whose compadd also prints what it adds. Each step waits for the shell's
# own output, never for a time.
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PS1='<p''s>' ; autoload -U compinit ; compinit -u -D ; source ${(q)1}"
zpty -w z 'compadd () { if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return $?; fi; typeset -a __hits; builtin compadd -A __hits "$@"; local h; for h in $__hits; do print -r -- "<h""it>$h</h""it>"; done; builtin compadd "$@"; }'
zpty -w z "bindkey '^I' complete-word; print -r -- '<rea''dy>'"
zpty -r z out '*<ready>*<ps>'
zpty -n -w z "$2"$'\t'
zpty -w z $'\C-u'"print -r -- '<e''nd>'"
zpty -r z out '*<end>*'
zpty -d z
print -r -- "$out" | grep -o '<hit>[^<]*</hit>' | sed 's/<hit>//; s/<\/hit>//' | sort -u
