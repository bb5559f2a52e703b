# Bash completion for brevik and kovra: their commands, each command's
# options, interface names after --interface, and file names after an option
# that takes a FILE. Commands and options are read from the program's own
# --help, so the completion knows what the installed program knows.

# The names of this machine's network interfaces.
_camera_tools_interfaces() {
    local entry
    for entry in /sys/class/net/*; do
        [ -e "$entry" ] && printf '%s\n' "${entry##*/}"
    done
}

# The commands listed under "Commands:" or "Subcommands:" in a help page.
_camera_tools_commands() {
    sed -n '/^\(Sub\)\{0,1\}[Cc]ommands:$/,/^$/ s/^  \([a-z][a-z0-9-]*\) .*/\1/p'
}

# Every long option a help page names, and -h.
_camera_tools_options() {
    grep -oE -- '(^|[ ,[])--[a-z][a-z0-9-]*' | sed 's/^[ ,[]//' | sort -u
    printf '%s\n' -h
}

# What an option takes, from its line in the help page ("--wait SECONDS"):
# prints the value's name, nothing for a switch.
_camera_tools_value_name() {
    local option=$1
    sed -n "s/^ \{1,\}\(-[a-zA-Z],\)\{0,1\}$option \([A-Z][A-Z]*\).*/\2/p" | head -n 1
}

_camera_tools() {
    local program=$1 cur=${COMP_WORDS[COMP_CWORD]} prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local top
    top=$("$program" --help 2>/dev/null) || top=""

    # The command is the first word that is one of the program's commands.
    local command="" word i
    local commands
    commands=$(_camera_tools_commands <<<"$top")
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if grep -qxF -- "$word" <<<"$commands"; then
            command=$word
            break
        fi
    done
    local help=$top
    [ -n "$command" ] && help=$("$program" "$command" --help 2>/dev/null)

    if [[ $prev == --* ]]; then
        local value
        value=$(_camera_tools_value_name "$prev" <<<"$help")
        if [ "$prev" = --interface ]; then
            mapfile -t COMPREPLY < <(compgen -W "$(_camera_tools_interfaces)" -- "$cur")
            return 0
        fi
        case $value in
            FILE | PATH)
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
                return 0
                ;;
            ?*) return 0 ;;  # a value the user types: nothing to offer
        esac
    fi

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_camera_tools_options <<<"$help")" -- "$cur")
    elif [ -z "$command" ]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    fi
    return 0
}

complete -F _camera_tools brevik kovra
