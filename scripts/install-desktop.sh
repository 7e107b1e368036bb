#!/usr/bin/env bash
# Placeholder kept small on purpose: the desktop file arrives with the application shell.
exit 0
